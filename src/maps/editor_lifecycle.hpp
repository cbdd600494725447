#pragma once
// The life of an editor window, the same in every window that reads its items from the
// controller and writes the edited ones back (basic and additional mapping, output drivers,
// configuration, the dashboard's settings):
// - Its read (a fetch, the configuration's load, the dashboard's opening reads) fills every
//   item afresh: an Update asked for meanwhile sends nothing.
// - An Update runs to its end, whatever the user does meanwhile; one asked for while it runs
//   is remembered, and one more pass runs when the running one ends (never two at once). A
//   pass writes each field and cell as it read when its Update was asked for: one typed into
//   after that, or half typed then, is left marked for the next pass. The echo of a write
//   changes nothing of an item the user has edited or keyed into since the ask or may edit
//   next (input that may edit it waits): what the user types always lands on the text the
//   user sees. What the editor changes itself (a limit, a value confirmed in a question, a
//   cell emptied and written as 0) and a focus change are no edits: the echo shows there.
// - A close through the frame during the read or an Update takes the window off the screen
//   at once (its close command); the window is unloaded once the read or the last pass has
//   ended. Shown again before that, it stays loaded and what runs carries on.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "maps/grid_editing.hpp"
#include "model/basic_types.hpp"
#include "shell/view_commands.hpp"
#include "ui/event_loop.hpp"
#include "ui/ui.hpp"
#include "ui/write_hold.hpp"

namespace ecu {

class EditorLifecycle {
 public:
  explicit EditorLifecycle(ViewForm& window) : window_(window) {}
  EditorLifecycle(const EditorLifecycle&) = delete;
  EditorLifecycle& operator=(const EditorLifecycle&) = delete;

  // ---- The read ----
  // Marks the window's read as running while the scope lasts; at its end a close through
  // the frame meanwhile unloads the window.
  class Reading {
   public:
    explicit Reading(EditorLifecycle& lifecycle);
    ~Reading();
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

   private:
    EditorLifecycle& lifecycle_;
    ui::EventLoop::OwnWork own_work_;
  };
  [[nodiscard]] bool reading() const { return reading_; }

  // ---- The Update ----
  struct Steps {
    // Notes every field and cell marked now (`note`), at the moment of asking.
    std::function<void()> snapshot;
    // One pass over the window's items.
    std::function<void()> pass;
    // After the last pass, once the poll runs again: a message about the whole Update, for
    // a window still on the screen only.
    std::function<void()> after = {};
  };

  // Runs the Update: the snapshot, then passes while the poll is held (`settle_seconds`
  // before the first and after the last). While a pass runs, takes the snapshot for one
  // more pass and returns; while the window reads, does nothing.
  void request(const Steps& steps, Single settle_seconds);

  // While the snapshot is taken: this item is marked and shows `text`.
  void note(const GridEditing& cells, int i) { noted_[key(cells, i)] = cells.text(i); }
  void note(const ui::TextBox& field) { noted_[key(field)] = field.text(); }
  // While a pass runs: the text the item showed when the pass was asked for; nullptr when it
  // was not marked then, and waits for the next pass.
  [[nodiscard]] const std::string* asked_text(const GridEditing& cells, int i) const;
  [[nodiscard]] const std::string* asked_text(const ui::TextBox& field) const;

  // Sends the write of an item the pass took from its asked text, and tells whether the
  // reply came. One write per item; its echo shows what the controller holds. Only an echo
  // that may be a late one to an earlier write of the item with other bytes has the write go
  // once more, once the earlier writes' echoes have come or are lost. What the echo writes to
  // the item is held until it is in, and dropped when the user has edited or keyed into the
  // item since the ask or input that may edit it waits: the item keeps the user's text and
  // stays marked for the next pass.
  bool send_write(GridEditing& cells, int i, const std::string& command);
  bool send_write(ui::TextBox& field, const std::string& command);
  // While a pass runs: shows `text` (a limit) in place of the asked text, unless the user has
  // edited the field since the ask or input that may edit it waits.
  void put_back(ui::TextBox& field, const std::string& text);
  // The write of a group (check boxes, option buttons) as it stands.
  bool send_write(const std::string& command);

  // ---- Closing and showing again ----
  // The window is shown again: a close through the frame meanwhile no longer unloads it.
  void stay_loaded();
  // Its read or Update still runs: a window shown again lets it carry on and starts no read
  // of its own.
  [[nodiscard]] bool busy() const { return reading_ || updating_; }
  // A close through the frame (`Form::on_query_unload`).
  void query_unload(bool& cancel);
  // The unload a frame close put off is under way: the window left the screen already.
  [[nodiscard]] bool deferred_unload_under_way() const { return closing_ == Closing::unloading; }

 private:
  using Item = std::pair<const void*, int>;
  static Item key(const GridEditing& cells, int i) { return {&cells, i}; }
  static Item key(const ui::TextBox& field) { return {&field, 0}; }
  [[nodiscard]] const std::string* asked(Item item) const;
  // The user has edited the item since the running pass was asked for, or keyed or clicked
  // into it, or may be about to.
  [[nodiscard]] bool at_since_ask(const ui::UserEdits& edits, const ui::Control& item) const;
  bool send_write(const std::string& command, ui::WriteHold& hold, ui::UserEdits& edits,
                  const ui::Control& item);
  void unload_if_closed();

  ViewForm& window_;
  bool reading_ = false;
  bool updating_ = false;
  bool again_ = false;
  // What a close through the frame during the read or an Update left to do.
  enum class Closing : std::uint8_t { none, unload_at_end, unloading };
  Closing closing_ = Closing::none;
  std::map<Item, std::string> noted_;  // the latest ask's
  std::map<Item, std::string> asked_;  // the running pass's
  // `ui::user_edits()` at the latest ask and at the running pass's.
  std::uint64_t noted_edits_ = 0;
  std::uint64_t asked_edits_ = 0;
};

// A view that reads its items from the controller and writes them back: a close through its
// frame waits for its read or Update (`lifecycle_`).
class EditorForm : public ViewForm {
 public:
  using ViewForm::ViewForm;

 protected:
  void on_query_unload(bool& cancel) final { lifecycle_.query_unload(cancel); }
  bool on_frame_close() final { return !lifecycle_.deferred_unload_under_way(); }

  EditorLifecycle lifecycle_{*this};
};

}  // namespace ecu
