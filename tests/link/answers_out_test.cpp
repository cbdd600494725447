// The account of the attempts still out: which answers may be late ones to a write of other
// bytes, and which attempts can still be answered.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "link/answers_out.hpp"
#include "link/request.hpp"
#include "link/wire_frames.hpp"

namespace ecu {
namespace {

constexpr int kAddress = 0x28;

std::string write_of(int value) {
  return build_request_frame({'e', static_cast<char>(kAddress), '\0', static_cast<char>(value)});
}

// A write's echo, or one a byte shorter than its code's answers are.
std::string echo_of(int value, bool one_byte_short = false) {
  std::string payload = test::bytes({kAddress, 0, value});
  if (one_byte_short) payload.pop_back();
  return test::reply_frame('e', payload);
}

// w: a write of `value` went out at `at`; a: its echo came, read at `at` by the write of
// `taker`, in doubt or not; s: the same, one byte short; f: everything written before `at` has
// been answered; o: the echo taken was the one to the write of `value` at `at`.
struct Step {
  char what;
  int value;
  double at;
  int taker = 0;
  bool in_doubt = false;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  int last_taker;
  bool other_bytes_may_come;
};

TEST(AnswersOutTest, AnEchoIsInDoubtExactlyWhenItMayAnswerAWriteOfOtherBytes) {
  const std::vector<Case> cases{
      {"its own echo at once", {{'w', 150, 0}, {'a', 150, 0.01, 150, false}}, 150, false},
      {"an earlier write's late echo",
       {{'w', 150, 0}, {'w', 140, 0.2}, {'a', 150, 0.25, 140, true}},
       140,
       false},
      {"however many attempts came between",
       {{'w', 150, 0},
        {'w', 140, 0.1},
        {'w', 140, 0.2},
        {'w', 140, 0.3},
        {'a', 150, 0.32, 140, true}},
       140,
       false},
      {"an echo of the same bytes after a lost one",
       {{'w', 150, 0}, {'w', 150, 0.1}, {'a', 150, 0.11, 150, false}},
       150,
       false},
      {"an echo carrying what the other write's echo never carries",
       {{'w', 150, 0},
        {'a', 150, 0.05, 150, false},
        {'w', 150, 0.1},
        {'w', 140, 0.2},
        {'a', 140, 0.25, 140, false}},
       140,
       false},
      {"the second of two echoes that the first may have been owed to",
       {{'w', 150, 0}, {'w', 140, 0.1}, {'a', 150, 0.15, 140, true}, {'a', 150, 0.2, 140, false}},
       140,
       false},
      {"an echo passes every older attempt of its kind",
       {{'w', 150, 0},
        {'a', 150, 0.05, 150, false},
        {'w', 150, 0.1},
        {'w', 150, 0.15},
        {'w', 140, 0.2},
        {'a', 140, 0.25, 140, false}},
       140,
       false},
      {"an echo that the first write of its bytes or a later one may be owed, with other bytes "
       "between",
       {{'w', 150, 0}, {'w', 140, 0.1}, {'w', 150, 0.2}, {'a', 150, 0.25, 150, true}},
       150,
       true},
      {"an echo taken for its own leaves nothing owed to earlier writes of its bytes",
       {{'w', 150, 0},
        {'w', 150, 0.1},
        {'a', 150, 0.12, 150, false},
        {'o', 150, 0.1},
        {'w', 140, 0.2},
        {'a', 150, 0.25, 140, false}},
       140,
       false},
      {"a frame of the wrong length settles nothing",
       {{'w', 150, 0}, {'w', 140, 0.2}, {'s', 140, 0.25, 140, false}},
       140,
       true},
      {"an unanswered write of other bytes may still be answered",
       {{'w', 150, 0}, {'w', 140, 0.2}},
       140,
       true},
      {"nothing is owed once the latest time has passed",
       {{'w', 150, 0}, {'w', 140, 0.5}, {'f', 0, 0.1}},
       140,
       false},
  };
  for (const Case& c : cases) {
    AnswersOut out;
    for (const Step& step : c.steps) {
      if (step.what == 'w') {
        out.attempt_written(write_of(step.value), step.at);
      } else if (step.what == 'f') {
        out.forget_before(step.at);
      } else if (step.what == 'o') {
        out.answered_own(write_of(step.value), step.at);
      } else {
        const std::vector<AnswersOut::Placed> placed =
            out.frames_came({echo_of(step.value, step.what == 's')}, step.at, write_of(step.taker));
        ASSERT_EQ(placed.size(), 1U);
        EXPECT_EQ(placed[0].in_doubt, step.in_doubt) << c.name << " at " << step.at;
      }
    }
    EXPECT_EQ(
        out.other_bytes_may_come(write_of(c.last_taker), -std::numeric_limits<double>::infinity()),
        c.other_bytes_may_come)
        << c.name;
  }
}

}  // namespace
}  // namespace ecu
