// What a write shows is what the controller holds, and a lost answer costs little, at every
// pace of a controller that answers each request at most once, in order, within the slowest
// time the editors allow for: over the serial line and through the relay, on a manual clock
// with fixed seeds (the late-echo bench draws more).

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstddef>
#include <string>

#include "late_answer_console.hpp"
#include "link_test.hpp"

namespace {

using test::LateAnswerConsole;
using test::Route;

constexpr Route kRoutes[] = {Route::byte_by_byte, Route::adapter_chunks, Route::relay};

class LateAnswerTest : public test::LinkTest {};

std::string named(Route route, const std::string& what) {
  std::string name = test::route_name(route);
  name.append(", ");
  name.append(what);
  return name;
}

std::string late(double delay) {
  std::string text = std::to_string(std::lround(delay * 1000));
  text.append(" ms late");
  return text;
}

// 1.5 (192), then 1.25 (160) once its echo is in, after a pause of 0.05 to 0.35 s in 10 ms
// steps: the pauses at which answers of the first write are still out. Through the relay, whose
// datagram brings late echoes in front of its own, a write 0.25 s or more late goes out at
// most 2.5 times on average: the datagram's last echo is taken as its own.
TEST_F(LateAnswerTest, ASecondValueAfterAnyPauseShowsTheValueHeld) {
  for (const Route route : kRoutes) {
    for (const double delay : {0.0, 0.04, 0.15, 0.25, 0.31}) {
      int wrong = 0;
      int writes = 0;
      for (int step = 0; step <= 30; ++step) {
        LateAnswerConsole console({"", delay, delay}, route, 1);
        if (!console.write(192)) ++wrong;
        console.pause(0.05 + step * 0.01);
        if (!console.write(160)) ++wrong;
        writes += console.controller().write_frames;
      }
      EXPECT_EQ(wrong, 0) << named(route, late(delay));
      if (route == Route::relay && delay >= 0.25) {
        EXPECT_LE(writes, 2.5 * 2 * 31) << named(route, late(delay));
      }
    }
  }
}

// Requests per write, on average: the attempts the time-outs alone cost (one, and one more for
// each 0.1 s wait the echo is late: 1.3 at 40-115 ms, 2.6 at 100-300 ms, 2.4 at 0-350 ms with
// the adapter's 16 ms), and one write in two sent once more after the answers out settled.
TEST_F(LateAnswerTest, RandomSequencesShowTheValueHeldAfterEveryWrite) {
  const double kMostRequestsPerWrite[] = {1.5, 1.9, 3.1, 3.0, 3.0, 3.0, 3.0, 3.0};
  for (const Route route : kRoutes) {
    for (std::size_t i = 0; i < test::late_answer_paces().size(); ++i) {
      const test::ControllerPace& pace = test::late_answer_paces()[i];
      const test::SequenceFigures f =
          test::run_random_sequences(pace, route, 50, 7 + static_cast<unsigned>(i));
      EXPECT_EQ(f.shown_not_held, 0) << named(route, pace.name);
      EXPECT_LE(f.frames_per_write(), kMostRequestsPerWrite[i]) << named(route, pace.name);
    }
  }
}

// A lost answer costs its own retry and at most one more wait: the link's 0.1 s on the
// serial line, the relay client's 1.0 s, and 20 ms for the exchange and the adapter's tick.
// From a controller later than the wait, a lost echo cannot be told from a late one until the
// latest time an answer may take (0.4 s) has passed, and a write of other bytes whose echo is
// in doubt waits that long once. Twenty reads of live data take 0.38 s of the line and those
// two waits.
TEST_F(LateAnswerTest, ALostAnswerCostsItsRetryAndAtMostOneMoreWait) {
  for (const Route route : kRoutes) {
    const double wait = route == Route::relay ? 1.0 : 0.1;
    for (const double delay : {0.0, 0.15, 0.25}) {
      const double most = delay > wait ? std::max(2 * wait, 0.4) + 0.04 : 2 * wait + 0.02;
      EXPECT_LE(test::seconds_per_lost_answer(delay, 0.05, route, 300), most)
          << named(route, late(delay));
    }
    if (route == Route::adapter_chunks) continue;
    EXPECT_LT(test::twenty_reads_first_lost(route), 2 * wait + 0.39) << test::route_name(route);
  }
  // Back to back, reads get 95 % of the line with nothing lost.
  EXPECT_GE(test::read_line_share(0.01, Route::byte_by_byte, 500), 0.80);
  EXPECT_GE(test::read_line_share(0.05, Route::byte_by_byte, 500), 0.60);
}

}  // namespace
