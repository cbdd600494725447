#include "maps/editor_lifecycle.hpp"

#include "link/poll_inhibit.hpp"
#include "link/request.hpp"
#include "model/shared_state.hpp"
#include "ui/event_loop.hpp"
#include "ui/write_hold.hpp"

namespace ecu {

namespace {

// Marks the Update running for as long as it lasts, also when a pass throws.
class UpdatingScope {
 public:
  UpdatingScope(bool& updating, bool& again) : updating_(updating), again_(again) {
    updating_ = true;
  }
  ~UpdatingScope() {
    updating_ = false;
    again_ = false;
  }
  UpdatingScope(const UpdatingScope&) = delete;
  UpdatingScope& operator=(const UpdatingScope&) = delete;

 private:
  bool& updating_;
  bool& again_;
};

// A write whose echo is in doubt goes once more, once every earlier write's echo has come or
// is lost. On the line that echo is surely its own; through the relay, whose datagram may
// carry only the echoes owed to earlier writes, one more may be needed.
constexpr int kMostResends = 2;

// Sends the write with what its echo writes to the item held (`hold`), and shows that once the
// echo is in, before the user is served again, unless the user is at the item (`user_at`):
// whatever the user does next lands on the text the user saw, and the item keeps its mark and
// the user's text for the next pass. An item is written once, and its echo shows what the
// controller holds, whatever value it carries: a controller that keeps another value holds
// that value. Only an echo that may be a late one to an earlier write of the item with other
// bytes (a controller slower than the link's wait, the same item written again at once by the
// next pass) is not shown: the write goes again until its echo is surely its own.
bool send_until_echoed(const std::string& command, ui::WriteHold* hold,
                       const std::function<bool()>& user_at) {
  bool answered = false;
  int resends = 0;
  std::function<void()> echo_in = [&] {
    if (reply_received != 0 && last_answer_may_answer_earlier_request() && resends < kMostResends) {
      ++resends;
      if (hold != nullptr) hold->forget();
      reply_received = 0;
      send_command_once_earlier_answered(command, echo_in);
      return;
    }
    answered = reply_received != 0;
    if (hold != nullptr) hold->end(!user_at());
  };
  reply_received = 0;
  send_command(command, echo_in);
  return answered;
}

}  // namespace

EditorLifecycle::Reading::Reading(EditorLifecycle& lifecycle) : lifecycle_(lifecycle) {
  lifecycle_.reading_ = true;
}

EditorLifecycle::Reading::~Reading() {
  lifecycle_.reading_ = false;
  lifecycle_.unload_if_closed();
}

void EditorLifecycle::request(const Steps& steps, Single settle_seconds) {
  // The read fills every item afresh; what shows meanwhile was neither read nor typed.
  if (reading_) return;
  // The latest ask holds every item still marked, those of an earlier ask not yet written
  // included.
  noted_.clear();
  noted_reaches_ = ui::user_reaches();
  steps.snapshot();
  if (updating_) {
    again_ = true;
    return;
  }
  {
    const UpdatingScope updating(updating_, again_);
    // The poll stays held from the first pass to the last; an ask during the wait after the
    // last one brings one more.
    do {
      PollInhibitScope inhibit(settle_seconds, settle_seconds);
      do {
        again_ = false;
        asked_ = std::move(noted_);
        asked_reaches_ = noted_reaches_;
        noted_.clear();
        steps.pass();
      } while (again_);
      inhibit.release();
    } while (again_);
    asked_.clear();
  }
  // A message about the whole Update is for a window still on the screen. One closed
  // meanwhile has sent every item the user asked for; what it would say of the others (how
  // many it held back as never read) is moot, as opening it again reads them all afresh,
  // and a box over the view the user went to would speak of a window no longer there.
  if (steps.after && window_.visible()) steps.after();
  unload_if_closed();
}

const std::string* EditorLifecycle::asked(Item item) const {
  const auto found = asked_.find(item);
  return found == asked_.end() ? nullptr : &found->second;
}

const std::string* EditorLifecycle::asked_text(const GridEditing& cells, int i) const {
  return asked(key(cells, i));
}

const std::string* EditorLifecycle::asked_text(const ui::TextBox& field) const {
  return asked(key(field));
}

bool EditorLifecycle::send_write(GridEditing& cells, int i, const std::string& command,
                                 const std::string& sent_text) {
  ui::Grid& grid = cells.grid();
  const int row = cells.row_of(i);
  const int col = cells.col_of(i);
  ui::WriteHold hold(grid, row, col);
  return send_until_echoed(command, &hold, [&] {
    return cells.text(i) != sent_text || grid.cell_reached_since(row, col, asked_reaches_) ||
           ui::event_loop().edit_input_waits();
  });
}

bool EditorLifecycle::send_write(ui::TextBox& field, const std::string& command,
                                 const std::string& sent_text) {
  ui::WriteHold hold(field);
  return send_until_echoed(command, &hold,
                           [&] { return field.text() != sent_text || user_at(field); });
}

bool EditorLifecycle::user_at(const ui::TextBox& field) const {
  return field.reached_since(asked_reaches_) || ui::event_loop().edit_input_waits();
}

bool EditorLifecycle::send_write(const std::string& command) {
  return send_until_echoed(command, nullptr, {});
}

void EditorLifecycle::stay_loaded() {
  if (closing_ == Closing::unload_at_end) closing_ = Closing::none;
}

void EditorLifecycle::query_unload(bool& cancel) {
  if (!busy()) return;
  // The window must outlive what fills or writes it: it leaves now, and is unloaded at the
  // end. Its close command also stops a read after the request under way.
  cancel = true;
  closing_ = Closing::unload_at_end;
  window_.close_command();
}

void EditorLifecycle::unload_if_closed() {
  if (busy() || closing_ != Closing::unload_at_end) return;
  closing_ = Closing::unloading;
  // The window, and with it this object, is destroyed only once its handlers have returned.
  window_.unload();
  closing_ = Closing::none;
}

}  // namespace ecu
