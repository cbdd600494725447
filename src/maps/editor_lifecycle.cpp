#include "maps/editor_lifecycle.hpp"

#include "link/poll_inhibit.hpp"
#include "link/request.hpp"
#include "model/shared_state.hpp"
#include "ui/event_loop.hpp"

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

// Sends the write and tells whether its reply came. An item is written once, and its echo
// shows what the controller holds, whatever value it carries: a controller that keeps
// another value holds that value. Only an echo that may be a late one to an earlier write of
// the item with other bytes (a controller slower than the link's wait, the same item written
// again at once by the next pass) is not shown: the write goes again, at most twice more.
// `echoed` runs once the echo is in, before the user is served again.
bool send_until_echoed(const std::string& command, ui::WriteHold* hold,
                       const std::function<void()>& echoed) {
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
    if (echoed) echoed();
  };
  reply_received = 0;
  send_command(command, echo_in);
  return answered;
}

}  // namespace

EditorLifecycle::Reading::Reading(EditorLifecycle& lifecycle)
    : lifecycle_(lifecycle), own_work_(ui::event_loop()) {
  lifecycle_.reading_ = true;
  // The read fills every item afresh: what the user typed and never sent is replaced.
  for (ui::Control* control : lifecycle_.window_.controls()) {
    if (auto* field = dynamic_cast<ui::TextBox*>(control)) field->user_edits().forget();
    if (auto* grid = dynamic_cast<ui::Grid*>(control)) grid->forget_user_edits();
  }
}

EditorLifecycle::Reading::~Reading() {
  lifecycle_.reading_ = false;
  lifecycle_.unload_if_closed();
}

void EditorLifecycle::request(const Steps& steps, Single settle_seconds) {
  // The read fills every item afresh; what shows meanwhile was neither read nor typed.
  if (reading_) return;
  const ui::EventLoop::OwnWork own_work(ui::event_loop());
  // The latest ask holds every item still marked, those of an earlier ask not yet written
  // included.
  noted_.clear();
  noted_edits_ = ui::user_edits();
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
        asked_edits_ = noted_edits_;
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

bool EditorLifecycle::at_since_ask(const ui::UserEdits& edits, const ui::Control& item) const {
  return edits.at_since(asked_edits_) || ui::event_loop().edit_input_waits_for(&item);
}

bool EditorLifecycle::send_write(const std::string& command, ui::WriteHold& hold,
                                 ui::UserEdits& edits, const ui::Control& item) {
  // The pass writes what the user had typed at the ask; a later edit stays the user's.
  edits.take(asked_edits_);
  return send_until_echoed(command, &hold, [&] { hold.end(!at_since_ask(edits, item)); });
}

bool EditorLifecycle::send_write(GridEditing& cells, int i, const std::string& command) {
  ui::Grid& grid = cells.grid();
  const int row = cells.row_of(i);
  const int col = cells.col_of(i);
  ui::UserEdits* edits = grid.cell_user_edits(row, col);
  if (edits == nullptr) return send_write(command);
  ui::WriteHold hold(grid, row, col);
  return send_write(command, hold, *edits, grid);
}

bool EditorLifecycle::send_write(ui::TextBox& field, const std::string& command) {
  ui::WriteHold hold(field);
  return send_write(command, hold, field.user_edits(), field);
}

void EditorLifecycle::put_back(ui::TextBox& field, const std::string& text) {
  if (at_since_ask(field.user_edits(), field)) return;
  field.user_edits().take(asked_edits_);
  field.set_text(text);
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
