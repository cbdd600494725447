#pragma once
// Writes of calibration bytes through an editor's write rule, with reads of live data between
// them, on a manual clock, against a controller that answers each request at most once, in
// order, late by a delay drawn per answer, and may lose an answer, send a whole frame of the
// wrong length instead or store another value than sent. Its bytes come over a serial line
// paced at 38400 baud, handed over one by one or in a USB adapter's 16 ms chunks, or through a
// relay console that serves each datagram as the relay does. After every write: whether the
// console shows the value the controller holds. The randomised test and the late-echo bench
// share it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/link_channel.hpp"
#include "link/paced_console.hpp"
#include "link/paced_line.hpp"
#include "link/request.hpp"
#include "link/wire_frames.hpp"
#include "maps/editor_lifecycle.hpp"
#include "model/shared_state.hpp"
#include "shell/frm_dialog.hpp"
#include "support/tick_form.hpp"
#include "ui/ui.hpp"

namespace test {

constexpr int kFirstItem = 0x28;  // the lambda set point table's byte 40, then byte 41
constexpr double kFrameSeconds = 8 * kByteSeconds;
constexpr double kAdapterTickSeconds = 0.016;

// How the controller answers: `earliest` to `latest` s after a request is in (drawn per
// answer), in order; an answer is lost with `lost`, or sent as a whole frame one byte short or
// long (its sum right) with `wrong_length`; it stores and echoes the value sent plus
// `stored_more`.
struct ControllerPace {
  const char* name = "";
  double earliest = 0;
  double latest = 0;
  double lost = 0;
  double wrong_length = 0;
  int stored_more = 0;
};

// The paces the randomised test and the bench draw.
inline const std::vector<ControllerPace>& late_answer_paces() {
  static const std::vector<ControllerPace> paces{
      {"at once"},
      {"40-115 ms", 0.040, 0.115},
      {"100-300 ms", 0.100, 0.300},
      {"0-350 ms", 0, 0.350},
      {"0-350 ms, 1 % lost", 0, 0.350, 0.01},
      {"0-350 ms, 5 % lost", 0, 0.350, 0.05},
      {"0-350 ms, 1 % of a wrong length", 0, 0.350, 0, 0.01},
      {"0-350 ms, storing 1 more", 0, 0.350, 0, 0, 1},
  };
  return paces;
}

// Where the controller's bytes reach the console.
enum class Route : std::uint8_t { byte_by_byte, adapter_chunks, relay };

inline const char* route_name(Route route) {
  switch (route) {
    case Route::byte_by_byte:
      return "serial, byte by byte";
    case Route::adapter_chunks:
      return "serial, 16 ms chunks";
    case Route::relay:
      return "through the relay";
  }
  return "";
}

// An answer's bytes and when the controller starts sending them.
struct Answer {
  std::string bytes;
  double start = 0;
};

// Where a live data answer carries its request's number (the unsmoothed rpm word), so that
// what a read shows tells whose answer it took.
constexpr std::size_t kRequestNumberAt = 27;

// The controller behind the line: memory writes ('e') and live data reads ('A').
class LateController {
 public:
  LateController(const ControllerPace& pace, unsigned seed)
      : pace_(pace), delays_(seed), losses_(seed + 1000003U) {}

  // The answer to `frame`, in by `in_at`; nothing when it is lost. Both draws are made for
  // every request, so runs that differ only in the losses draw the same delays.
  std::optional<Answer> answer(const std::string& frame, double in_at) {
    ++requests;
    double delay = std::uniform_real_distribution<double>(pace_.earliest, pace_.latest)(delays_);
    if (slow_answers_ > 0) {
      --slow_answers_;
      delay = slow_delay_;
    }
    const double roll = std::uniform_real_distribution<double>(0, 1)(losses_);
    std::string payload;
    if (frame[2] == 'e') {
      ++write_frames;
      const int address = static_cast<unsigned char>(frame[3]);
      held_[address] = (static_cast<unsigned char>(frame[5]) + pace_.stored_more) & 0xFF;
      payload = bytes({address, 0, held_[address]});
    } else {
      payload.assign(60, '\0');
      payload[kRequestNumberAt] = static_cast<char>(requests & 0xFF);
      payload[kRequestNumberAt + 1] = static_cast<char>(requests >> 8);
    }
    if (std::exchange(lose_next_, false) || roll < pace_.lost) {
      ++answers_lost;
      return std::nullopt;
    }
    if (roll < pace_.lost + pace_.wrong_length) {
      ++answers_lost;
      payload.resize(losses_() % 2 == 0 ? payload.size() - 1 : payload.size() + 1, '\0');
    }
    return Answer{reply_frame(frame[2], payload), in_at + delay};
  }

  [[nodiscard]] int held(int address) const {
    const auto found = held_.find(address);
    return found == held_.end() ? -1 : found->second;
  }
  void lose_next_answer() { lose_next_ = true; }
  // The next `answers` answers come `delay` s late.
  void slow_next(int answers, double delay) {
    slow_answers_ = answers;
    slow_delay_ = delay;
  }

  int requests = 0;
  int write_frames = 0;
  int answers_lost = 0;  // lost, or sent with a wrong length

 private:
  ControllerPace pace_;
  std::mt19937 delays_;
  std::mt19937 losses_;
  std::map<int, int> held_;
  bool lose_next_ = false;
  int slow_answers_ = 0;
  double slow_delay_ = 0;
};

// The relay console as it serves a datagram: it writes the frame to its serial line (the
// controller's bytes land there one by one), waits until exactly the expected count of bytes
// waits or 0.1 s has passed, and sends back all that waits as one datagram, "NORESP" when
// fewer than 3 bytes came. Bytes that came later wait there for the next datagram. Datagrams
// cross the network at once.
class RelayConsole final : public ecu::LinkChannel {
 public:
  RelayConsole(ui::ManualClock& clock, LateController& controller)
      : clock_(clock), controller_(controller) {}

  bool discard_stale_input() override {
    while (arrived()) datagrams_.pop_front();
    return true;
  }
  bool send_frame(std::string_view frame, ecu::Integer expected_reply_length) override {
    const double start = std::max(clock_.monotonic_seconds(), relay_free_);
    if (auto answer = controller_.answer(std::string(frame), start + kFrameSeconds)) {
      double due = std::max(answer->start, serial_free_);
      for (const char byte : answer->bytes) serial_.emplace_back(due += kByteSeconds, byte);
      serial_free_ = due;
    }
    const auto expected = static_cast<std::size_t>(expected_reply_length);
    const double deadline = start + kRelayWaitSeconds;
    std::size_t waiting = 0;
    while (waiting < serial_.size() && serial_[waiting].first <= start) ++waiting;
    double end = waiting == expected ? start : deadline + kRelayStepSeconds;
    for (std::size_t i = waiting; waiting != expected && i < serial_.size(); ++i) {
      if (serial_[i].first > deadline) break;
      waiting = i + 1;
      if (waiting == expected) end = serial_[i].first;
    }
    std::string datagram;
    while (!serial_.empty() && serial_.front().first <= end) {
      datagram += serial_.front().second;
      serial_.pop_front();
    }
    datagrams_.emplace_back(end, datagram.size() >= 3 ? datagram : "NORESP");
    relay_free_ = end;
    return true;
  }
  std::optional<std::size_t> bytes_waiting() override {
    return arrived() ? datagrams_.front().second.size() : 0;
  }
  std::optional<std::string> take_input() override {
    if (!arrived()) return std::string();
    std::string datagram = std::move(datagrams_.front().second);
    datagrams_.pop_front();
    return datagram;
  }
  // Nothing arrives while the console waits on a manual clock: its wait moves the clock on.
  bool wait_for_input(double /*seconds*/) override { return arrived(); }
  [[nodiscard]] double reply_timeout_seconds() const override { return 1.0; }
  void abandon() override {}

 private:
  static constexpr double kRelayWaitSeconds = 0.1;
  static constexpr double kRelayStepSeconds = 0.001;

  [[nodiscard]] bool arrived() const {
    return !datagrams_.empty() && datagrams_.front().first <= clock_.monotonic_seconds();
  }

  ui::ManualClock& clock_;
  LateController& controller_;
  std::deque<std::pair<double, char>> serial_;  // landing time, byte
  double serial_free_ = 0;
  double relay_free_ = 0;
  std::deque<std::pair<double, std::string>> datagrams_;  // arrival time, bytes
};

// The console from program start, an editor window and the controller on the route given;
// answers the failure dialog "Try Again" whenever it comes up.
class LateAnswerConsole final : public PacedConsole {
 public:
  LateAnswerConsole(const ControllerPace& pace, Route route, unsigned seed)
      : PacedConsole(route == Route::byte_by_byte,
                     [this](PacedLine& line, std::size_t, double at) { answer(line, at); }),
        controller_(pace, seed),
        relay_(*clock_, controller_) {
    if (route == Route::adapter_chunks) paced_->deliver_every(kAdapterTickSeconds);
    if (route == Route::relay) {
      ecu::remote_server_ip = "192.168.0.2";
      ecu::set_relay_channel(&relay_);
    }
    open_link();
    window_ = std::make_unique<Window>();
    watch_ = std::make_unique<TickForm>(1, [this] {
      if (!ecu::frm_Dialog.loaded() || !ecu::frm_Dialog().visible()) return;
      ++dialogs;
      ecu::frm_Dialog().dialog_button[0].click();
    });
  }
  ~LateAnswerConsole() override {
    watch_.reset();
    window_.reset();
    ecu::set_relay_channel(nullptr);
    ecu::remote_server_ip.clear();
  }
  LateAnswerConsole(const LateAnswerConsole&) = delete;
  LateAnswerConsole& operator=(const LateAnswerConsole&) = delete;

  // Writes `value` at `address` as an editor writes a group; false when it ended showing a
  // value the controller does not hold. A write that took no echo shows nothing new.
  bool write(int value, int address = kFirstItem) {
    const std::string command{'e', static_cast<char>(address), '\0', static_cast<char>(value)};
    if (!window_->lifecycle.send_write(command)) {
      ++unanswered_writes;
      return true;
    }
    return ecu::mem_address == address && ecu::mem_value == controller_.held(address);
  }
  // One read of live data, as the polls ask it.
  static void read_live_data() { ecu::send_command(std::string(1, 'A')); }
  // One read of live data; whether it showed the answer to an earlier read's request.
  bool read_took_earlier_answer() {
    const int first_own = controller_.requests + 1;
    ecu::engine_rpm_raw = -1;
    read_live_data();
    return ecu::engine_rpm_raw >= 0 && ecu::engine_rpm_raw < static_cast<float>(first_own);
  }
  void pause(double seconds) {
    clock_->advance(seconds);
    paced_->hand_over_landed(*line_);
  }

  LateController& controller() { return controller_; }
  // The time the serial line carried bytes, both ways.
  [[nodiscard]] double wire_seconds() const {
    return static_cast<double>(wire_bytes_) * kByteSeconds;
  }

  int dialogs = 0;
  int unanswered_writes = 0;

 private:
  class Window final : public ecu::ViewForm {
   public:
    Window() : ecu::ViewForm("late_answers", "late answers", 1000, 1000) {}
    ecu::EditorLifecycle lifecycle{*this};
  };

  void answer(PacedLine& line, double at) {
    const std::string& frame = line_->writes.back();
    wire_bytes_ += static_cast<std::int64_t>(frame.size());
    if (auto answer = controller_.answer(frame, at + kFrameSeconds)) {
      wire_bytes_ += static_cast<std::int64_t>(answer->bytes.size());
      line.send(answer->bytes, answer->start);
    }
  }

  LateController controller_;
  RelayConsole relay_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<TickForm> watch_;
  std::int64_t wire_bytes_ = 0;
};

// What random sequences came to.
struct SequenceFigures {
  int sequences = 0;
  int writes = 0;
  int shown_not_held = 0;
  int unanswered_writes = 0;
  int write_frames = 0;
  int dialogs = 0;
  double write_seconds = 0;
  [[nodiscard]] double frames_per_write() const {
    return writes == 0 ? 0 : static_cast<double>(write_frames) / writes;
  }
};

// `count` random sequences, each on a console of its own: 2 to 6 Updates, every other
// sequence of two items written in turn, with values of three (so the same value is often
// written twice in a row); after a quarter of the Updates 1 to 3 reads of live data; a pause of
// 0 to 1 s after each, three in four shorter than 0.45 s, while answers may still be out.
inline SequenceFigures run_random_sequences(const ControllerPace& pace, Route route, int count,
                                            unsigned seed) {
  SequenceFigures figures;
  std::mt19937 random(seed);
  const auto draw = [&random](unsigned n) { return static_cast<int>(random() % n); };
  for (int n = 0; n < count; ++n) {
    LateAnswerConsole console(pace, route, seed * 7919U + static_cast<unsigned>(n));
    const int items = 1 + n % 2;
    for (int updates = 2 + draw(5); updates > 0; --updates) {
      for (int item = 0; item < items; ++item) {
        const double start = console.now();
        if (!console.write(150 + draw(3), kFirstItem + item)) ++figures.shown_not_held;
        figures.write_seconds += console.now() - start;
        ++figures.writes;
      }
      if (draw(4) == 0) {
        for (int reads = 1 + draw(3); reads > 0; --reads) LateAnswerConsole::read_live_data();
      }
      const bool short_pause = draw(4) != 0;
      console.pause(std::uniform_real_distribution<double>(short_pause ? 0 : 0.45,
                                                           short_pause ? 0.45 : 1)(random));
    }
    ++figures.sequences;
    figures.unanswered_writes += console.unanswered_writes;
    figures.write_frames += console.controller().write_frames;
    figures.dialogs += console.dialogs;
  }
  return figures;
}

// The time one lost answer costs: `writes` writes of one item with changing values back to
// back (so that what a lost answer costs the next write counts too), against a controller
// `delay` s late that loses `lost` of its answers, less the same writes with none lost, per
// answer lost.
inline double seconds_per_lost_answer(double delay, double lost, Route route, int writes) {
  const auto run = [&](double share, int& answers_lost) {
    LateAnswerConsole console({"", delay, delay, share}, route, 11);
    const double start = console.now();
    for (int n = 0; n < writes; ++n) console.write(150 + n % 3);
    answers_lost = console.controller().answers_lost;
    return console.now() - start;
  };
  int answers_lost = 0;
  int none = 0;
  const double with_losses = run(lost, answers_lost);
  const double without = run(0, none);
  return answers_lost == 0 ? 0 : (with_losses - without) / answers_lost;
}

// `reads` reads of live data back to back against a controller answering at `pace`, the
// answers to `slow_answers` requests from the `slow_read`-th read's first on `slow` s late: the
// reads that showed an earlier read's answer.
inline int reads_taking_earlier_answers(const ControllerPace& pace, Route route, int reads,
                                        int slow_read = -1, double slow = 0, int slow_answers = 2) {
  LateAnswerConsole console(pace, route, 5);
  int earlier = 0;
  for (int n = 0; n < reads; ++n) {
    if (n == slow_read) console.controller().slow_next(slow_answers, slow);
    if (console.read_took_earlier_answer()) ++earlier;
  }
  return earlier;
}

// Twenty reads of live data back to back against a controller answering at once, the first
// attempt's answer lost or not: the time they take.
inline double twenty_reads(Route route, bool first_lost) {
  LateAnswerConsole console({}, route, 1);
  if (first_lost) console.controller().lose_next_answer();
  const double start = console.now();
  for (int n = 0; n < 20; ++n) LateAnswerConsole::read_live_data();
  return console.now() - start;
}

// The share of the serial line that `reads` reads of live data back to back get against a
// controller answering at once and losing `lost` of its answers.
inline double read_line_share(double lost, Route route, int reads) {
  LateAnswerConsole console({"", 0, 0, lost}, route, 3);
  const double start = console.now();
  for (int n = 0; n < reads; ++n) LateAnswerConsole::read_live_data();
  return console.wire_seconds() / (console.now() - start);
}

}  // namespace test
