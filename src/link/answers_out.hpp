#pragma once
// The account of the attempts a controller may still answer. A controller answers each
// attempt at most once, in the order the attempts went out, within the latest time the link
// allows for; an answer may be lost or spoilt. A later request of the same kind (the same code
// and, where the answer names it, the same address or index) cannot tell a late answer from
// its own by its framing, so every attempt is kept until no answer to it can still come, and
// every whole answer that came is matched against them in order.
//
// What it guarantees: an answer is said to be in doubt whenever some order-keeping matching of
// the answers seen to the attempts out would make it the answer to an attempt with other bytes
// (another value written to the same item). It works out, for each answer, the earliest and the
// latest attempt it may answer (the earliest by matching every answer to the first attempt it
// can answer, the latest by matching from the newest answer back); every matching lies between
// the two, so what it says is never less than the truth. Answers it never saw (dropped before
// a request, cut in two) and frames it cannot place only widen what is in doubt.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ecu {

// A frame of another length than its code's answers is refused by every decoder: no answer.
bool has_answer_length(const std::string& frame);

class AnswersOut {
 public:
  // What the account makes of a frame that came.
  struct Placed {
    // It may answer an attempt with other bytes than the taker's (false for a frame that
    // answers none of its kind).
    bool in_doubt = false;
    // When the earliest and the latest attempt it may answer went out; none when it may answer
    // none.
    std::optional<double> earliest_written;
    std::optional<double> latest_written;
  };

  // An attempt of the request `frame` went out at `at`.
  void attempt_written(const std::string& frame, double at);
  // Whole frames that came, in order, all of them in by `read_at`. A frame of another length
  // than its code's answers settles nothing. Returns what it makes of each.
  std::vector<Placed> frames_came(const std::vector<std::string>& frames, double read_at,
                                  const std::string& taker);
  // The answer taken was the one to the attempt of `frame` written at `own_written`, though it
  // may have been owed to an earlier one of the same bytes: those earlier answers are counted
  // lost, so no answer still to come is placed before that attempt.
  void answered_own(const std::string& frame, double own_written);
  // Every answer to the attempts written before `written_before` has come, and what a write's
  // answers carried is kept no longer than that: forgets both. Called only once every frame
  // that came has been matched.
  void forget_before(double written_before);

  // An attempt of the kind of `frame` with other bytes, written from `written_from` on, may
  // still be answered.
  [[nodiscard]] bool other_bytes_may_come(const std::string& frame, double written_from) const;
  [[nodiscard]] std::size_t size() const { return attempts_.size(); }

 private:
  struct Attempt {
    std::string frame;
    double written_at = 0;
  };
  struct Echo {
    std::string answer;
    double learned_at = 0;
  };
  // Whether `answer` may be the answer to attempt `i` read at `read_at`.
  [[nodiscard]] bool may_answer(std::size_t i, const std::string& answer, double read_at) const;

  std::deque<Attempt> attempts_;  // oldest first; none any answer seen has passed
  // What the answer to a write of these bytes carried, where it was surely theirs: a write is
  // echoed the same way every time, so an answer that carries something else is not one to
  // those bytes.
  std::map<std::string, Echo> echoes_;
};

}  // namespace ecu
