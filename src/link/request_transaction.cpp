#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decode/command_table.hpp"
#include "link/answers_out.hpp"
#include "link/comm_link.hpp"
#include "link/comm_port.hpp"
#include "link/link_channel.hpp"
#include "link/receive_framer.hpp"
#include "link/relay_server.hpp"
#include "link/request.hpp"
#include "link/request_transaction.hpp"
#include "model/shared_state.hpp"
#include "shell/frm_dialog.hpp"
#include "shell/frm_retries.hpp"
#include "ui/clock.hpp"
#include "ui/event_loop.hpp"
#include "ui/form.hpp"
#include "ui/format.hpp"

namespace ecu {
namespace {

constexpr int kAttempts = 10;
constexpr int kFirstAttemptShown = 3;
constexpr std::size_t kFrameLength = 8;
constexpr std::size_t kCommandBytes = 4;
constexpr char kCommandPad = '0';
constexpr Integer kNoChoice = -1;
// Longest idle step of a wait: short enough that timers and a reply are served at once.
constexpr double kIdleStepSeconds = 0.001;
// One byte's time on the serial line at 38400 baud.
constexpr double kLineByteSeconds = 10.0 / 38400.0;
// A channel that reports input at once while nothing new came is slept on in these steps.
constexpr double kTrickleStepSeconds = kLineByteSeconds;
constexpr double kShortestIdleSeconds = 0.00005;
// How long the line must stay quiet after a spoilt answer before the attempt ends: longer
// than the gaps in one stream of bytes as a USB adapter hands them over (about 1 ms), short
// enough that a spoilt answer is still tried again at about the pace of the line.
constexpr double kQuietSeconds = 0.002;

enum DialogChoice : Integer { kTryAgain = 0, kDemo = 1, kAbort = 2, kTerminate = 3 };

// Holds the busy flag for one transaction, however it ends.
class BusyScope {
 public:
  BusyScope() { transaction_running = true; }
  ~BusyScope() { transaction_running = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

ui::UserInput loop_input() {
  return transaction_running ? ui::UserInput::hold : ui::UserInput::allow;
}

// Time to idle: at most one step, not past a timer's tick or the end of the wait, but never
// nothing, so that time passes even on a clock that moves only while the link sleeps.
double idle_step(double step, double remaining) {
  const double until_timer = ui::event_loop().seconds_until_next_timer();
  return std::clamp(std::min({step, remaining, until_timer}), kShortestIdleSeconds, step);
}

// Sleeps by the clock in use; a manual clock in tests moves forward instead.
void sleep_for(double seconds) {
  if (seconds > 0) ui::clock().sleep_seconds(seconds);
}

// Blocks on the line for up to `seconds` or until more than `seen` bytes wait, so that a new
// byte ends the idling at once. When the line came back early without input (a clock that
// does not run by itself), the rest of the step is slept by the clock; when it came back at
// once with nothing new (older input waiting), a short step is slept so the wait never spins.
void idle_on_channel(LinkChannel& channel, double seconds, std::size_t seen) {
  const double before = ui::clock().monotonic_seconds();
  const bool woke = channel.wait_for_input(seconds);
  const double waited = ui::clock().monotonic_seconds() - before;
  if (waited >= seconds * 0.5) return;
  if (!woke) {
    sleep_for(seconds - waited);
    return;
  }
  const auto waiting = channel.bytes_waiting();
  if (waiting && *waiting == seen) sleep_for(std::min(seconds - waited, kTrickleStepSeconds));
}

enum class WaitEnd { line_failed, reply_in, answer_spoilt, timed_out };

// Whether the last answer to the request among what came (the kept bytes and what waits) may
// be a late one to an earlier request.
using EarlierAnswer = std::function<bool(const std::string& input)>;

// What one request keeps from one attempt to the next.
struct Exchange {
  std::string kept;        // bytes that may begin an answer still coming in
  int written = 0;         // attempts whose request went out
  AttemptAnswers answers;  // whole frames answering the request that came
  double first_written = 0;
  double last_written = 0;
  bool fresh = true;  // the next attempt drops what waits first
  // The answer last handed to the decoders may be one to an attempt with other bytes.
  bool decoded_in_doubt = false;
  // When the attempt's wait first passed over an answer that may be a late one to an earlier
  // request's attempt.
  std::optional<double> passed_over_at;
};

// A controller answers an attempt within this many of the serial line's waits, or never: an
// attempt unanswered for longer has lost its answer. Three waits hold the slowest controller the
// editors allow for (one that leaves two echoes out); the fourth covers the bytes' own time on
// the line and an adapter holding them. Through the relay the same holds at the relay's end.
constexpr double kLatestAnswerWaits = 4;

// What the link keeps of the answers still out between requests.
struct AnswersState {
  AnswersOut out;
  // The last request: when it wrote more attempts than it took answers, the next request of
  // the same bytes waits for the answers still missing until its last attempt's time-out.
  std::string last_frame;
  int last_missing = 0;
  double last_until = 0;
  std::string last_kept;  // bytes it kept that may begin an answer still coming in
  // The answer the last request took may be one to an earlier request of its kind with other
  // bytes (another value written to the same item).
  bool in_doubt = false;
  // The next request waits until no earlier request of its kind with other bytes can still be
  // answered.
  bool settle_other_bytes = false;
  // How late the last answer a read surely owed to its own attempt came, where its wait
  // ended on it: the controller's pace.
  std::optional<double> read_lateness;
};

AnswersState& answers_state() {
  static AnswersState state;
  return state;
}

// Whether the wait is over: a frame that answers the request with the whole length expected
// has come, found among what waits by its own framing (bytes before it that start no such
// frame, and frames that answer something else, are passed over), or the last bytes in are a
// spoilt answer (the wait then ends once the line stays quiet). A channel that cannot show
// its input (the relay's datagrams) has its reply once the expected count waits. `seen`
// becomes the count of bytes looked at, which may have grown since they were counted. An
// answer that `may_be_earlier` says may be a late one to an earlier request does not end it.
std::optional<WaitEnd> reply_state(LinkChannel& channel, std::size_t& seen,
                                   std::string_view request_frame, std::size_t count,
                                   const std::string& kept, const EarlierAnswer& may_be_earlier) {
  if (seen == 0) return std::nullopt;
  const auto input = channel.peek_input();
  if (!input) return seen >= count ? std::optional(WaitEnd::reply_in) : std::nullopt;
  seen = input->size();
  const std::string all = kept + *input;
  const ReplySearch search = find_reply(all, request_frame, count, kept.size());
  if (search.expected) {
    if (!may_be_earlier || !may_be_earlier(all)) return WaitEnd::reply_in;
    return std::nullopt;
  }
  if (search.answer_spoilt) return WaitEnd::answer_spoilt;
  return std::nullopt;
}

// Waits until the reply has come, a spoilt answer came last and the line stayed quiet after
// it, or the time-out passed; what came is searched behind the bytes earlier attempts kept.
// What came before the reply is told apart from it by the framing alone, so a controller that
// answers at once is heard at once. A spoilt answer ends the attempt only once the line has
// been quiet for a moment after it: bytes that keep coming after it (more noise, the answer)
// show that it is no answer.
WaitEnd wait_for_reply(LinkChannel& channel, double timeout_seconds, std::string_view request_frame,
                       Integer count, const std::string& kept,
                       const EarlierAnswer& may_be_earlier) {
  const double start = ui::clock().monotonic_seconds();
  const auto expected = static_cast<std::size_t>(std::max<Integer>(count, 0));
  std::size_t seen = 0;
  double last_arrival = start;
  bool spoilt_last = false;
  while (true) {
    const bool ran = ui::event_loop().pass(loop_input());
    const auto waiting = channel.bytes_waiting();
    if (!waiting) return WaitEnd::line_failed;
    const double now = ui::clock().monotonic_seconds();
    if (*waiting != seen) {
      seen = *waiting;
      last_arrival = now;
      const auto end = reply_state(channel, seen, request_frame, expected, kept, may_be_earlier);
      if (end == WaitEnd::reply_in) return *end;
      spoilt_last = end == WaitEnd::answer_spoilt;
    }
    // A sliver short of the span counts: the idle steps need not add up to it exactly.
    const double quiet = now - last_arrival;
    if (spoilt_last && quiet > kQuietSeconds - kShortestIdleSeconds) return WaitEnd::answer_spoilt;
    const double elapsed = now - start;
    if (elapsed > timeout_seconds) return WaitEnd::timed_out;
    if (ran) continue;
    // After a spoilt answer the line is watched for the rest of the quiet span in one wait
    // (a byte ends it at once).
    const double step =
        spoilt_last ? std::max(kQuietSeconds - quiet, kShortestIdleSeconds) : kIdleStepSeconds;
    idle_on_channel(channel, idle_step(step, timeout_seconds - elapsed), seen);
  }
}

double latest_answer_seconds() {
  return kLatestAnswerWaits * serial_link_channel().reply_timeout_seconds();
}

const CommandInfo* row_of(const std::string& frame) {
  return find_command(static_cast<std::uint8_t>(frame[2]));
}

// A write's echo carries what it wrote, the same every time, so a late echo of the same
// bytes shows what the request's own would; a read's answer carries what the controller has
// at the time.
bool is_write_request(const std::string& frame) {
  const CommandInfo* row = row_of(frame);
  return row != nullptr && row->kind == CommandKind::write;
}

// The time a whole answer to `frame` takes on the serial line.
double answer_line_seconds(const std::string& frame) {
  const CommandInfo* row = row_of(frame);
  return row != nullptr ? (row->reply_length + 2) * kLineByteSeconds : 0;
}

// Whether the last whole answer to `frame` among `frames` may be a late one to an attempt of
// an earlier request: the account places it no later than such an attempt.
bool last_answer_may_be_earlier(const AnswersOut& out, const std::vector<std::string>& frames,
                                const std::string& frame, double first_written) {
  AnswersOut seen = out;
  const std::vector<AnswersOut::Placed> placed =
      seen.frames_came(frames, ui::clock().monotonic_seconds(), frame);
  for (std::size_t j = frames.size(); j-- > 0;) {
    if (!has_answer_length(frames[j]) || !reply_answers_request(frame, frames[j])) continue;
    const std::optional<double>& earliest = placed[j].earliest_written;
    return earliest && *earliest < first_written;
  }
  return false;
}

// The whole frames among `frames` that answer `frame` with its code's length.
int answers_to(const std::vector<std::string>& frames, const std::string& frame) {
  return static_cast<int>(std::count_if(frames.begin(), frames.end(), [&](const std::string& f) {
    return has_answer_length(f) && reply_answers_request(frame, f);
  }));
}

// Before a request, notes the answers that came since the last one, whatever they answer, and
// forgets the attempts no answer can still come to. Right after a write of the same bytes that
// wrote more attempts than it took echoes, it first waits until the missing ones have come or
// that write's last time-out has passed. (A read waits inside its attempt instead, see
// `run_attempt`.) So a lost answer costs its own retry and at most one more wait, once. Asked
// to (`settle_other_bytes`), it waits until no attempt of the kind with
// other bytes can still be answered. Through the relay nothing comes between requests (a late
// answer waits at the relay for the next one), so only the second wait applies there: once the
// latest time has passed since those attempts, the next datagram brings whatever is owed to
// them in front of its own answer. What came is dropped with whatever else waits before the
// first attempt.
void settle_answers_out(LinkChannel& channel, const std::string& frame) {
  AnswersState& state = answers_state();
  const double latest = latest_answer_seconds();
  const bool stream = channel.carries_byte_stream();
  // No answer can come later than this, whatever is kept of what is out.
  const double latest_end = ui::clock().monotonic_seconds() + latest;
  while (true) {
    std::vector<std::string> frames;
    if (stream) {
      const auto input = channel.peek_input();
      if (!input) return;
      // The bytes the last request kept are the start of what came since.
      frames = whole_frames(state.last_kept + *input);
    }
    const double now = ui::clock().monotonic_seconds();
    AnswersOut seen = state.out;
    seen.frames_came(frames, now, frame);
    if (stream) seen.forget_before(now - latest);
    const bool settled = state.settle_other_bytes
                             ? !seen.other_bytes_may_come(frame, now - latest)
                             : !stream || frame != state.last_frame || !is_write_request(frame) ||
                                   now >= state.last_until ||
                                   answers_to(frames, frame) >= state.last_missing;
    if (settled || now >= latest_end) {
      state.out = std::move(seen);
      return;
    }
    if (!ui::event_loop().pass(loop_input())) {
      const auto waiting = channel.bytes_waiting();
      idle_on_channel(channel, idle_step(kIdleStepSeconds, kIdleStepSeconds),
                      waiting ? *waiting : 0);
    }
  }
}

// Datagrams that came after their attempt ended are late answers: they are noted in the
// account before they are dropped.
void note_late_datagrams(LinkChannel& channel, const std::string& frame) {
  while (true) {
    const auto waiting = channel.bytes_waiting();
    if (!waiting || *waiting == 0) return;
    const auto datagram = channel.take_input();
    if (!datagram) return;
    answers_state().out.frames_came(whole_frames(*datagram), ui::clock().monotonic_seconds(),
                                    frame);
  }
}

std::string failure_message() {
  if (remote_server_ip.empty()) return "Communications has failed, Run Demo mode?";
  if (remote_server_answered != 0) {
    return "Communications has failed, Remote server IS responding, ECU hardware is NOT.";
  }
  return "Communications has failed, Remote server IS NOT responding";
}

Integer ask_after_failure() {
  auto& dialog = frm_Dialog();
  constexpr std::array<const char*, 4> kCaptions{"Try Again", "Demo", "Abort", "Terminate"};
  for (int i = 0; i < dialog.dialog_button.count(); ++i) {
    dialog.dialog_button[i].set_caption(kCaptions.at(static_cast<std::size_t>(i)));
    dialog.dialog_button[i].set_visible(true);
  }
  dialog.dialog_caption.set_caption(failure_message());
  // The relay client has no serial port of its own to name.
  dialog.dialog_detail.set_caption(remote_server_ip.empty() ? com_port_detail() : std::string());
  // Enter tries again, the answer that changes nothing.
  dialog.set_dialog_keys(&dialog.dialog_button[0]);
  // A choice left over from an earlier use must not be taken for this one.
  dialog.dialog_choice = kNoChoice;
  dialog.show_modal();
  const FrmDialogForm* shown = frm_Dialog.if_loaded();
  return shown != nullptr ? shown->dialog_choice : kNoChoice;
}

void act_on_failure_choice(Integer choice) {
  switch (choice) {
    case kDemo:
      demo_mode = kTrue;
      break;
    case kAbort:
      comm_aborted = kTrue;
      break;
    case kTerminate:
      ui::end_program();
      break;
    default:
      // "Try Again", or the dialog closed through its frame: return without a reply.
      break;
  }
}

// After a read's attempt on the line took `taken`: an answer its wait ended on that can only be
// its own tells the controller's pace. One it passed over for the whole wait, with room after
// it for the read's own and none came, that came at that pace, is taken for the read's own:
// the earlier request's answer counts as lost, so a lost answer costs this one wait once, not
// one at every read after it. One that came sooner than the pace after the read went out is
// more likely the earlier request's, and the read's own may still come: the next read passes
// it over in turn.
void note_read_answer(const std::string& frame, const Exchange& exchange, WaitEnd end,
                      const AnswersOut::Placed& taken, bool room_after, double now) {
  if (!taken.earliest_written) return;
  std::optional<double>& pace = answers_state().read_lateness;
  const double earliest = *taken.earliest_written;
  const bool own_request = earliest >= exchange.first_written;
  if (end == WaitEnd::reply_in && own_request && taken.latest_written == earliest) {
    pace = now - earliest;
  }
  if (end != WaitEnd::timed_out || own_request || !room_after) return;
  const double came_after = *exchange.passed_over_at - exchange.last_written;
  if (!pace || came_after + answer_line_seconds(frame) >= *pace) {
    answers_state().out.answered_own(frame, exchange.last_written);
  }
}

// One attempt: send, wait, count, frame. Before the first attempt (and after a line failure)
// whatever waits is stale (the rest of an earlier reply, a late answer) and is dropped; what
// comes later is sorted out by the framing. Between attempts nothing is dropped: what waits
// joins the bytes the last attempt kept (the start of an answer still coming in), so an
// answer that runs on from one attempt into the next is passed over whole, never cut into a
// tail that could look like a spoilt answer. On a channel of datagrams every attempt starts
// afresh. False when the line failed (also when a lost port cannot be opened again).
//
// On the line, a read's answer that the account may place with an earlier request's attempt
// (a late answer to the read before, or one after a lost answer) does not end the wait: the
// read's own answer may still come within it, and then that newer one is taken. When the wait
// runs out without another, the one passed over is taken (see `note_read_answer`), unless it
// came too near the end for the read's own to have come after it.
bool run_attempt(LinkChannel& channel, const std::string& frame, Integer expected_length,
                 Exchange& exchange) {
  const bool stream = channel.carries_byte_stream();
  if (exchange.fresh || !stream) {
    exchange.kept.clear();
    if (!stream) note_late_datagrams(channel, frame);
    if (!channel.discard_stale_input()) return false;
  } else {
    const auto came_since = channel.take_input();
    if (!came_since) return false;
    exchange.kept += *came_since;
  }
  exchange.fresh = false;
  if (!channel.send_frame(frame, expected_length)) return false;
  ++exchange.written;
  exchange.last_written = ui::clock().monotonic_seconds();
  if (exchange.written == 1) exchange.first_written = exchange.last_written;
  exchange.passed_over_at.reset();
  AnswersOut& out = answers_state().out;
  out.attempt_written(frame, exchange.last_written);
  tx_byte_counts[0] += static_cast<std::int64_t>(frame.size());
  tx_byte_counts[1] += static_cast<std::int64_t>(frame.size());
  // A read's wait passes over an answer that may be a late one to an earlier request.
  EarlierAnswer may_be_earlier;
  if (stream && !is_write_request(frame)) {
    may_be_earlier = [&](const std::string& input) {
      if (!last_answer_may_be_earlier(out, whole_frames(input), frame, exchange.first_written)) {
        return false;
      }
      if (!exchange.passed_over_at) exchange.passed_over_at = ui::clock().monotonic_seconds();
      return true;
    };
  }
  const double timeout = channel.reply_timeout_seconds();
  const WaitEnd end =
      wait_for_reply(channel, timeout, frame, expected_length, exchange.kept, may_be_earlier);
  if (end == WaitEnd::line_failed) return false;
  const auto waiting = channel.bytes_waiting();
  if (!waiting) return false;
  rx_byte_counts[0] += static_cast<std::int64_t>(*waiting);
  rx_byte_counts[1] += static_cast<std::int64_t>(*waiting);
  AttemptAnswers& answers = exchange.answers;
  const std::size_t before = answers.frames.size();
  // An answer passed over with no room left in the wait for the whole of the read's own may be
  // a late one to the read before while its own is still coming: it is not taken, and the
  // read tries again.
  const bool room_after =
      exchange.passed_over_at &&
      *exchange.passed_over_at + answer_line_seconds(frame) <= exchange.last_written + timeout;
  const bool passed_over_last = end == WaitEnd::timed_out && exchange.passed_over_at && !room_after;
  const bool received = receive_reply_for(
      channel, frame, static_cast<std::size_t>(std::max<Integer>(expected_length, 0)),
      exchange.kept, answers, !passed_over_last);
  // Every whole frame that came is matched before any attempt is forgotten.
  const double now = ui::clock().monotonic_seconds();
  const std::vector<std::string> came(answers.frames.begin() + static_cast<std::ptrdiff_t>(before),
                                      answers.frames.end());
  const std::vector<AnswersOut::Placed> placed = out.frames_came(came, now, frame);
  if (answers.decoded && *answers.decoded >= before) {
    const AnswersOut::Placed& taken = placed[*answers.decoded - before];
    exchange.decoded_in_doubt = taken.in_doubt;
    if (may_be_earlier) note_read_answer(frame, exchange, end, taken, room_after, now);
  }
  // On the line every answer to an attempt older than the latest time has come by now. The
  // relay read its line after this attempt reached it, so its datagram holds whatever was owed
  // to attempts that much older than this one.
  if (stream) {
    out.forget_before(now - latest_answer_seconds());
  } else if (*waiting > 0) {
    out.forget_before(exchange.last_written - latest_answer_seconds());
  }
  return received;
}

// Up to ten attempts; true when one was answered or the program is ending.
bool run_attempts(LinkChannel& channel, const std::string& frame, Integer expected_length,
                  Exchange& exchange) {
  for (int attempt = 0; attempt < kAttempts;) {
    yield_to_message_loop();
    reply_received = 0;
    // A line that fails is given up; the next attempt tries to open it again, and while it
    // cannot, each attempt fails at once and the user gets the usual choice after ten.
    if (!run_attempt(channel, frame, expected_length, exchange)) {
      channel.abandon();
      exchange.fresh = true;
    }
    if (reply_received == -1) return true;
    ++attempt;
    if (attempt >= kFirstAttemptShown) {
      frm_retries().retries.set_caption(ui::str_integer(attempt));
      yield_to_message_loop();
    }
    if (ui::program_ending()) return true;
  }
  return false;
}

}  // namespace

std::string build_request_frame(const std::string& command) {
  std::string frame{'\x02', static_cast<char>(kFrameLength)};
  frame += command.substr(0, kCommandBytes);
  frame.resize(2 + kCommandBytes, kCommandPad);
  unsigned sum = 0;
  for (const char byte : frame) sum += static_cast<unsigned char>(byte);
  frame += static_cast<char>(sum & 0xFFU);
  frame += static_cast<char>(sum >> 8);
  return frame;
}

void forget_owed_answers() {
  answers_state() = AnswersState{};
}

bool last_answer_may_answer_earlier_request() {
  return answers_state().in_doubt;
}

bool link_busy() {
  return transaction_running;
}

void yield_to_message_loop() {
  if (transaction_running) {
    ui::event_loop().pass(ui::UserInput::hold);
    return;
  }
  // Between two requests every click and key that came meanwhile runs, not only the first,
  // also inside the handling of the input that started the requests.
  const ui::EventLoop::AllowingInput allowing(ui::event_loop());
  ui::event_loop().pass(ui::UserInput::allow);
  ui::event_loop().serve_user_input();
}

void send_request(const std::string& command, Integer& expected_length) {
  // A request made by a handler that runs inside a transaction's waits would share the
  // port's input and the reply flag with it: it returns at once, changing nothing.
  if (transaction_running) return;
  if (comm_aborted == kTrue || demo_mode == kTrue) return;
  // While the relay window serves a remote console, the serial line is its alone.
  if (relay_server_active()) return;
  // A serial port lost to a line error is tried again at every attempt (the discard before
  // each request opens it again).
  const bool port_lost = remote_server_ip.empty() && comm_port_lost();
  if (link_ready != kTrue && !port_lost) return;
  // What the reply writes into fields and cells is the controller's, never the user's edit,
  // even for a request a click makes.
  const ui::EventLoop::OwnWork own_work(ui::event_loop());
  const BusyScope busy;

  LinkChannel& channel = active_link_channel();
  const std::string frame = build_request_frame(command);
  expected_length = static_cast<Integer>(expected_length + 2);
  settle_answers_out(channel, frame);
  AnswersState& state = answers_state();
  state.settle_other_bytes = false;
  Exchange exchange;
  const bool done = run_attempts(channel, frame, expected_length, exchange);
  // The answer taken may be a late one to an earlier request with other bytes; with none
  // taken, any answer of the kind still to come may be.
  const double now = ui::clock().monotonic_seconds();
  state.in_doubt = exchange.answers.decoded
                       ? exchange.decoded_in_doubt
                       : state.out.other_bytes_may_come(frame, now - latest_answer_seconds());
  state.last_frame = frame;
  state.last_missing = exchange.written - answers_to(exchange.answers.frames, frame);
  state.last_until = exchange.last_written + channel.reply_timeout_seconds();
  state.last_kept = exchange.kept;
  if (done) return;

  if (demo_mode == kTrue) return;
  act_on_failure_choice(ask_after_failure());
}

void send_command(const std::string& command) {
  send_command(command, {});
}

void send_command_once_earlier_answered(const std::string& command,
                                        const std::function<void()>& on_reply) {
  answers_state().settle_other_bytes = true;
  send_command(command, on_reply);
  answers_state().settle_other_bytes = false;
}

void send_command(const std::string& command, const std::function<void()>& on_reply) {
  const CommandInfo* info =
      command.empty() ? nullptr : find_command(static_cast<std::uint8_t>(command.front()));
  if (info == nullptr) return;
  Integer length = info->reply_length;
  send_request(command, length);
  if (on_reply) on_reply();
  // A window's own run of requests (a fetch, an Update) serves the user between two of
  // them, as the wait would if it let clicks through: a close, a map button or a menu is
  // not kept waiting for the whole run.
  if (poll_inhibit == kTrue && !transaction_running) ui::event_loop().serve_user_input();
}

std::string command_with_payload(std::uint8_t code, Long first, Long second, Long third) {
  std::string command(1, static_cast<char>(code));
  for (const Long byte : {first, second, third}) command += static_cast<char>(byte & 0xFF);
  return command;
}

void delay_seconds(Single seconds) {
  const double start = ui::clock().monotonic_seconds();
  while (true) {
    const bool ran = ui::event_loop().pass(loop_input());
    const double elapsed = ui::clock().monotonic_seconds() - start;
    if (elapsed > static_cast<double>(seconds)) return;
    if (!ran) {
      sleep_for(idle_step(kIdleStepSeconds, static_cast<double>(seconds) - elapsed));
    }
  }
}

Single afr_to_lambda(Single afr) {
  // Before start-up has set the unit the factor is 0; read the value as lambda then.
  return afr_factor != 0.0F ? afr / afr_factor : afr;
}

Single lambda_to_afr(Single lambda) {
  return afr_factor * lambda;
}

Long low_byte(Long value) {
  return value & 0xFF;
}

// An arithmetic shift: the sign is kept, as the controller's signed words expect.
Long high_byte(Long value) {
  return value >> 8;
}

}  // namespace ecu
