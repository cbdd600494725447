// Writes of one calibration byte through an editor's write rule on a manual clock (the same
// figures on every run), against a controller that answers in order, late by a delay drawn per
// answer, and may lose answers, send a frame of the wrong length or store another value than
// sent; over a serial line paced at 38400 baud (bytes one by one or in 16 ms chunks) and
// through a relay. Prints 1.5 then 1.25 with pauses of 0.05 to 0.35 s between; per pace and
// route, random sequences of one and two items with reads of live data between and pauses of
// 0 to 1 s: the writes that ended showing a value the controller did not hold, the requests
// and time per write; the time a lost answer costs; twenty reads of live data, clean and with
// the first answer lost; the share of the line that reads and writes back to back get with
// answers lost; the reads back to back that showed an earlier read's answer.
//
// Usage: link_late_echo_bench [random sequences per pace and route, default 1000]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/late_answer_console.hpp"
#include "scratch_folder.hpp"

namespace {

using test::LateAnswerConsole;
using test::Route;

constexpr Route kRoutes[] = {Route::byte_by_byte, Route::adapter_chunks, Route::relay};
constexpr Route kSerialRoutes[] = {Route::byte_by_byte, Route::adapter_chunks};

// 1.5 (192) then, once its echo is in, a pause of 0.05 to 0.35 s in 10 ms steps, then 1.25
// (160).
void named_sequence() {
  for (const Route route : kRoutes) {
    std::printf(" %s:\n", test::route_name(route));
    for (const double delay : {0.0, 0.04, 0.15, 0.25, 0.31}) {
      int frames = 0;
      int held = 0;
      int cases = 0;
      for (int step = 0; step <= 30; ++step, ++cases) {
        LateAnswerConsole console({"", delay, delay}, route, 1);
        bool right = console.write(192);
        console.pause(0.05 + step * 0.01);
        right = console.write(160) && right;
        if (right) ++held;
        frames += console.controller().write_frames;
      }
      std::printf("  %3.0f ms late: %.2f writes per item, shown = held in %d of %d\n", delay * 1000,
                  frames / (2.0 * cases), held, cases);
    }
  }
}

void random_sequences(int count) {
  for (const Route route : kRoutes) {
    std::printf(" %s:\n", test::route_name(route));
    for (const test::ControllerPace& pace : test::late_answer_paces()) {
      const test::SequenceFigures f = test::run_random_sequences(pace, route, count, 7);
      std::printf(
          "  %-32s %5d sequences %6d writes, %4d shown not held, %.2f requests and %4.0f ms per "
          "write, %d unanswered, %d failure dialogs\n",
          pace.name, f.sequences, f.writes, f.shown_not_held, f.frames_per_write(),
          f.write_seconds * 1000 / std::max(f.writes, 1), f.unanswered_writes, f.dialogs);
    }
  }
}

void lost_answer_costs(int writes) {
  for (const Route route : kRoutes) {
    std::printf("  %-22s", test::route_name(route));
    for (const double delay : {0.0, 0.04, 0.15, 0.25}) {
      std::printf("  %3.0f ms late: %4.0f ms", delay * 1000,
                  test::seconds_per_lost_answer(delay, 0.05, route, writes) * 1000);
    }
    std::printf("\n");
  }
}

void reads_and_writes_back_to_back() {
  for (const Route route : kRoutes) {
    std::printf("  %s: twenty reads of live data %.3f s, the first answer lost %.3f s\n",
                test::route_name(route), test::twenty_reads(route, false),
                test::twenty_reads(route, true));
  }
  for (const Route route : kSerialRoutes) {
    for (const double lost : {0.0, 0.01, 0.05}) {
      const double reads = test::read_line_share(lost, route, 1000);
      LateAnswerConsole console({"", 0, 0, lost}, route, 3);
      const double start = console.now();
      int wrong = 0;
      for (int n = 0; n < 1000; ++n) {
        if (!console.write(n % 200)) ++wrong;
      }
      std::printf(
          "  %s, %2.0f %% lost: reads of live data %.1f %% of the line; writes of one item "
          "%.1f %%, %d requests, %d shown not held\n",
          test::route_name(route), lost * 100, reads * 100,
          console.wire_seconds() * 100 / (console.now() - start), console.controller().requests,
          wrong);
    }
  }
}

// Reads of live data back to back that showed an earlier read's answer: 1,000 against a
// controller 40 to 99 ms late; twenty after one read's answers came 99 ms late, the others 60
// ms late.
void reads_taking_earlier_answers() {
  for (const Route route : kRoutes) {
    std::printf("  %-22s 40-99 ms late: %4d of 1000; 60 ms late, one read 99 ms: %2d of 20\n",
                test::route_name(route),
                test::reads_taking_earlier_answers({"", 0.040, 0.099}, route, 1000),
                test::reads_taking_earlier_answers({"", 0.060, 0.060}, route, 21, 0, 0.099));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const bench::ScratchFolder folder("late-echo-bench");
  if (!folder.made()) return 1;
  std::printf("1.5 then 1.25, 0.05 to 0.35 s between:\n");
  named_sequence();
  std::printf("random sequences of 2 to 6 Updates of one item or two in turn, pauses 0 to 1 s:\n");
  random_sequences(count);
  std::printf("time a lost answer costs (5 %% lost, 300 writes back to back):\n");
  lost_answer_costs(300);
  std::printf("back to back, answered at once:\n");
  reads_and_writes_back_to_back();
  std::printf("reads of live data back to back showing an earlier read's answer:\n");
  reads_taking_earlier_answers();
  return 0;
}
