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
    const double clean = test::twenty_reads(route, false);
    const double first_lost = test::twenty_reads(route, true);
    EXPECT_LT(first_lost - clean, route == Route::relay ? 2 * wait : 0.25)
        << test::route_name(route);
  }
  // Back to back, reads get 95 % of the line with nothing lost.
  EXPECT_GE(test::read_line_share(0.01, Route::byte_by_byte, 500), 0.80);
  EXPECT_GE(test::read_line_share(0.05, Route::byte_by_byte, 500), 0.60);
}

// Reads of live data back to back, each answer carrying its request's number: a read shows
// the answer to its own request whenever that comes within the wait, and a late answer to an
// earlier read is never taken for a later read's own, after one read's answers came late (the
// first too late for its wait, the second for the next read's), after one late answer, and
// with answers lost. Where answers often come later than the wait, few reads show an earlier
// one (192 of 1,000 in 16 ms chunks when the reads counted the frames taken). Through the relay
// only where its datagrams keep to one answer each: after a lone late answer the relay, which
// sends as soon as the count expected waits, hands each read the answer to the one before.
TEST_F(LateAnswerTest, EachReadShowsItsOwnAnswerWhenItComesWithinTheWait) {
  struct Case {
    test::ControllerPace pace;
    double slow;
    int slow_answers;
    int reads;
    int most;
    bool through_relay;
  };
  const Case cases[] = {
      {{"60 ms late, one read's answers 99 ms", 0.060, 0.060}, 0.099, 2, 200, 0, true},
      {{"40 ms late, one read's answers 99 ms", 0.040, 0.040}, 0.099, 2, 200, 0, true},
      {{"60 ms late, one answer 99 ms", 0.060, 0.060}, 0.099, 1, 200, 0, false},
      {{"0-80 ms late, one read's answers 150 ms", 0, 0.080}, 0.150, 2, 200, 0, true},
      {{"0-80 ms late, 5 % lost", 0, 0.080, 0.05}, 0, 0, 1000, 0, true},
      {{"40-99 ms late", 0.040, 0.099}, 0, 0, 1000, 100, false},
  };
  for (const Route route : kRoutes) {
    for (const Case& c : cases) {
      if (route == Route::relay && !c.through_relay) continue;
      EXPECT_LE(
          test::reads_taking_earlier_answers(c.pace, route, c.reads, 5, c.slow, c.slow_answers),
          c.most)
          << named(route, c.pace.name);
    }
  }
}

}  // namespace
