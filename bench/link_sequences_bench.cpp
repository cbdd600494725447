// The byte sequences that cost requests extra attempts, another request's answer or the
// failure dialog, replayed on a fake line paced at 38400 baud on a manual clock (exact and the
// same on every run), delivered byte by byte and in chunks: prints the attempts each request
// took and whether it decoded an answer to itself. Then seeded bursts of the answer's own
// head (16, 40 and 100 bytes) before correct answers, a quarter of them cut by the time-out:
// the attempts the first request took, the failure dialogs, and the next requests that did
// not take their own answer at their first attempt.
//
// Usage: link_sequences_bench [burst cases of each length and code, default 200]

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "link/paced_console.hpp"
#include "link/paced_line.hpp"
#include "link/request.hpp"
#include "link/wire_frames.hpp"
#include "model/shared_state.hpp"
#include "scratch_folder.hpp"
#include "shell/frm_dialog.hpp"
#include "support/tick_form.hpp"
#include "ui/ui.hpp"

namespace {

using test::kByteSeconds;
using test::PacedLine;

using test::bytes;
using test::reply_frame;

// The console from program start on a paced fake line; counts the failure dialogs it answers
// "Try Again".
class Console final : public test::PacedConsole {
 public:
  // The tick watch is made before `open_link`, so a failure dialog raised while the link opens is
  // already answered and counted.
  Console(bool byte_by_byte, const PacedLine::Controller& controller)
      : PacedConsole(byte_by_byte, controller) {
    // Every tick checks the dialog and, when it is loaded and visible, counts it and presses its
    // first button; `loaded()` is checked first so the check does not touch a dialog that was
    // never made.
    watch_ = std::make_unique<test::TickForm>(1, [this] {
      if (!ecu::frm_Dialog.loaded() || !ecu::frm_Dialog().visible()) return;
      ++dialogs;
      ecu::frm_Dialog().dialog_button[0].click();
    });
    open_link();
  }
  // The tick callback holds `this`, so it is stopped before the rest of the console is torn down.
  ~Console() override { watch_.reset(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The attempts `command` took; 0 when none was answered.
  std::size_t attempts(const std::string& command) {
    // Each attempt writes one frame to the line, so the growth of `line_->writes` across the
    // command is its attempt count.
    const std::size_t before = line_->writes.size();
    ecu::send_command(command);
    // A `reply_received` of -1 is taken as answered; for example, two unanswered tries and an
    // answered third raise the writes by 3 and give 3, while a request that ends unanswered gives
    // 0 however many tries it made.
    return ecu::reply_received == -1 ? line_->writes.size() - before : 0;
  }

  int dialogs = 0;

 private:
  std::unique_ptr<test::TickForm> watch_;
};

const char* delivery(bool byte_by_byte) {
  return byte_by_byte ? "byte by byte" : "in chunks";
}

// 0x0E answering frame n with 3591 (07 0E) up to `last_3591`, 3600 + n after.
std::string crank_rpm_answer(std::size_t frame, std::size_t last_3591) {
  // The value goes out low byte first: 3591 gives 07 0E, and frame 3 with `last_3591` at 2 gives
  // 3603, sent as 13 0E.
  const int value = frame <= last_3591 ? 3591 : 3600 + static_cast<int>(frame);
  return reply_frame(0x0E, bytes({value & 0xFF, value >> 8}));
}

// Whether the 0x0E value decoded answers one of the frames after `before`.
bool crank_rpm_answers_one_of(std::size_t before, std::size_t last, std::size_t last_3591) {
  // Only the frames this request wrote (after `before`, up to `last`) are checked, each with the
  // same value rule as `crank_rpm_answer`.
  for (std::size_t frame = before + 1; frame <= last; ++frame) {
    if (ecu::crk_rpmh == (frame <= last_3591 ? 3591 : 3600 + static_cast<int>(frame))) return true;
  }
  return false;
}

void look_alike_before_the_answer(bool byte_by_byte) {
  for (const double delay : {0.0, 0.001, 0.006, 0.04}) {
    Console console(byte_by_byte, [delay](PacedLine& line, std::size_t frame, double at) {
      // Only the first frame gets the seven-byte look-alike, 0.3 ms after `at`; every frame then
      // gets its real answer eight byte times after `at` plus `delay`.
      if (frame == 1) line.send(bytes({0x00, 0x07, 0x0E, 0, 0, 0, 0}), at + 0.0003);
      line.send(crank_rpm_answer(frame, 2), at + 8 * kByteSeconds + delay);
    });
    std::printf("  answered %4.1f ms after the request is in:", delay * 1000);
    for (int request = 1; request <= 3; ++request) {
      const std::size_t before = console.frames();
      const std::size_t attempts = console.attempts(bytes({0x0E}));
      // With `last_3591` at 2, the first two frames carry the same value, so taking the first
      // frame's answer for the second still counts as its own.
      const bool own = crank_rpm_answers_one_of(before, console.frames(), 2);
      std::printf(" %zu%s", attempts, own ? "" : " (another's answer)");
    }
    std::printf(", %d dialogs\n", console.dialogs);
  }
}

void live_data_after_a_long_look_alike(bool byte_by_byte) {
  Console console(byte_by_byte, [](PacedLine& line, std::size_t frame, double at) {
    // The look-alike is 65 bytes: its three head bytes followed by 62 zeros, sent only before the
    // first frame's answer.
    if (frame == 1) line.send(bytes({0x00, 0x41, 0x41}) + std::string(62, '\0'), at + 0.0003);
    // The frame number sits at payload offset 3, so each answer says which frame it answers; the
    // payload is padded with spaces to 60 bytes.
    std::string payload = bytes({0x41, 0x41, 0, static_cast<int>(frame), 0});
    payload.resize(60, ' ');
    line.send(reply_frame('A', payload), at + 8 * kByteSeconds + 0.02);
  });
  std::printf("  attempts:");
  int others = 0;
  for (int request = 1; request <= 8; ++request) {
    const auto before = static_cast<long>(console.frames());
    const std::size_t attempts = console.attempts("A");
    const auto last = static_cast<long>(console.frames());
    // `o2_sensor_status` is read as the frame number carried by the answer, and a value outside
    // this request's frames counts as another request's answer.
    if (ecu::o2_sensor_status <= before || ecu::o2_sensor_status > last) ++others;
    std::printf(" %zu", attempts);
  }
  std::printf("; %d of 8 took another request's answer\n", others);
}

void answer_cut_by_the_time_out(bool byte_by_byte) {
  for (const double pause : {0.0, 0.003}) {
    Console console(byte_by_byte, [pause](PacedLine& line, std::size_t frame, double at) {
      const std::string answer = crank_rpm_answer(frame, 1);
      // The first answer starts 97.5 ms after its request and the line is held from 97.8 ms, just
      // over one byte time (10/38400 s, about 0.26 ms) later, so the time-out cuts it.
      if (frame == 1) line.hold_from(at + 0.0978);
      if (frame == 1) return line.send(answer, at + 0.0975);
      // Every later answer is split after its first two bytes, and the rest follows two byte times
      // later plus `pause`.
      line.send(answer.substr(0, 2), at + 8 * kByteSeconds);
      line.send(answer.substr(2), at + 10 * kByteSeconds + pause);
    });
    const std::size_t first = console.attempts(bytes({0x0E}));
    const int first_value = static_cast<int>(ecu::crk_rpmh);
    const std::size_t next = console.attempts(bytes({0x0E}));
    std::printf(
        "  retry's answer pausing %.0f ms after its 2nd byte: %zu attempts (took %d), then "
        "%zu (took %d)\n",
        pause * 1000, first, first_value, next, static_cast<int>(ecu::crk_rpmh));
  }
}

void short_frame_inside_an_answer(bool byte_by_byte) {
  // Bytes 15 to 19 of the 27-byte payload look like a short frame of their own inside the monitor
  // answer.
  std::string payload(27, '\x10');
  payload.replace(15, 5, bytes({0x00, 0x05, 0x81, 0x86, 0x00}));
  const std::string answer = reply_frame(0x81, payload);
  for (const double pause : {0.0, 0.003}) {
    Console console(byte_by_byte, [answer, pause](PacedLine& line, std::size_t, double at) {
      // With five bytes of framing the answer is 32 bytes; its first 23 bytes arrive eight byte
      // times after `at` and end at byte time 31, so with no pause the rest follows straight on.
      line.send(answer.substr(0, 23), at + 8 * kByteSeconds);
      line.send(answer.substr(23), at + 31 * kByteSeconds + pause);
    });
    std::printf("  pausing %.0f ms after it: attempts", pause * 1000);
    for (int request = 1; request <= 3; ++request) {
      std::printf(" %zu", console.attempts(bytes({0x81})));
    }
    std::printf(", %d dialogs\n", console.dialogs);
  }
}

// `payload` is the answer's template; byte `number_at` is overwritten with the frame number, and
// `number` reads back the decoded value to compare with that frame.
struct Code {
  std::string request;
  std::string payload;
  std::size_t number_at;
  std::function<long()> number;
};

void bursts_of_heads(bool byte_by_byte, int cases) {
  const std::array codes{
      Code{bytes({0x0E}), bytes({0x07, 0x0E}), 0, [] { return ecu::crk_rpmh - 0x0E00; }},
      Code{bytes({'E', 0x10, 0x01}), bytes({0x10, 0x01, 0}), 2, [] { return ecu::mem_value; }},
      Code{"A", bytes({0x41, 0x41, 0, 0, 0}) + std::string(55, 'A'), 3,
           [] { return ecu::o2_sensor_status; }}};
  // The fixed seed gives the same burst cases on every run.
  std::mt19937 random(40);
  const auto draw = [&](unsigned below) { return static_cast<int>(random() % below); };
  for (const std::size_t burst : {16, 40, 100}) {
    std::map<std::size_t, int> first_attempts;
    int dialogs = 0;
    int next_not_own = 0;
    for (int n = 0; n < cases * static_cast<int>(codes.size()); ++n) {
      // The codes are used in turn, so each one gets `cases` bursts of each length.
      const Code& c = codes[static_cast<std::size_t>(n) % codes.size()];
      // The full answer length is the payload plus the five bytes of framing.
      const int length = static_cast<int>(c.payload.size()) + 5;
      const test::HeadBurstCase burst_case(burst, length, c.request, draw);
      Console console(byte_by_byte, burst_case.controller([&c](std::size_t frame) {
        std::string payload = c.payload;
        payload[c.number_at] = static_cast<char>(frame);
        return reply_frame(c.request[0], payload);
      }));
      ++first_attempts[console.attempts(c.request)];
      const std::size_t next = console.attempts(c.request);
      // The second request counts only if it took one attempt and decoded the number of the frame
      // it wrote.
      if (next != 1 || c.number() != static_cast<long>(console.frames())) ++next_not_own;
      dialogs += console.dialogs;
    }
    std::printf("  %3zu-byte bursts, %d requests: attempts", burst,
                cases * static_cast<int>(codes.size()));
    for (const auto& [attempts, count] : first_attempts) {
      // A first request that was never answered (0 attempts) is printed as 10.
      std::printf(" %zux%d", attempts == 0 ? std::size_t{10} : attempts, count);
    }
    std::printf("; %d failure dialogs; %d next requests without their own answer at once\n",
                dialogs, next_not_own);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A count below 1, or one that does not parse, is raised to 1.
  const int cases = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const bench::ScratchFolder folder("sequences-bench");
  // Without the scratch folder nothing runs, and the exit code is 1.
  if (!folder.made()) return 1;
  // Every scenario runs twice, first with the bytes delivered one by one and then in chunks.
  for (const bool byte_by_byte : {true, false}) {
    std::printf("delivered %s\n", delivery(byte_by_byte));
    std::printf(" 0x0E after 00 07 0E 00 00 00 00 0.3 ms after the request, three requests:\n");
    look_alike_before_the_answer(byte_by_byte);
    std::printf(" eight 'A' back to back after a 65-byte look-alike:\n");
    live_data_after_a_long_look_alike(byte_by_byte);
    std::printf(" 0x0E answered 97.5 ms late, cut by the time-out (02 | 07 0E 07 0E 2C 00):\n");
    answer_cut_by_the_time_out(byte_by_byte);
    std::printf(" monitor frame holding 00 05 81 86 00, three requests:\n");
    short_frame_inside_an_answer(byte_by_byte);
    std::printf(" bursts of the answer's own head before correct answers:\n");
    bursts_of_heads(byte_by_byte, cases);
  }
  return 0;
}
