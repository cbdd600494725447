#pragma once
// The answers a controller may still send to attempts written earlier. A controller slower
// than the link's wait answers every attempt, late and in the order they were written, and
// a later request of the same kind (the same code and, where the answer names them, the same
// address or index) cannot tell such an answer from its own by its framing. What is kept
// here tells it whether the answer it took may be one to other bytes than its own (another
// value written to the same item), from the attempts still unanswered and from what the
// answers of each write have carried.

#include <deque>
#include <map>
#include <string>

namespace ecu {

class AnswersOut {
 public:
  // An attempt of the request `frame` went out at `at`.
  void attempt_written(const std::string& frame, double at);
  // Forgets what is older than `latest_seconds` at `now`: an attempt unanswered for that long
  // has lost its answer, and what a write's answers carried may have changed.
  void drop_old(double now, double latest_seconds);
  // An answer came (answers are taken in the order they came). It settles the oldest attempt
  // of its kind that it may answer: every older one of that kind, which it cannot answer, has
  // lost its answer. True when it may answer an attempt with other bytes than `frame`.
  bool answer_came(const std::string& answer, const std::string& frame, double now);

  [[nodiscard]] bool empty() const { return attempts_.empty(); }
  // An attempt of the kind of `frame` with other bytes is still unanswered.
  [[nodiscard]] bool other_bytes_of_kind(const std::string& frame) const;
  // The attempts of `frame` written from `since` on that are still unanswered.
  [[nodiscard]] int unanswered_since(const std::string& frame, double since) const;

 private:
  struct Attempt {
    std::string frame;
    double written_at = 0;
  };
  struct Echo {
    std::string answer;
    double learned_at = 0;
  };
  [[nodiscard]] bool may_answer(const Attempt& attempt, const std::string& answer) const;

  std::deque<Attempt> attempts_;  // oldest first
  // What the answer to a write of these bytes carried, where it was surely theirs: a write
  // is echoed the same way every time, so an answer that carries something else is not one
  // to those bytes.
  std::map<std::string, Echo> echoes_;
};

}  // namespace ecu
