#include "link/answers_out.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "decode/command_table.hpp"

namespace ecu {
namespace {

// A write's echo carries back what it wrote, the same every time; a read's answer carries what
// the controller has now, which moves.
bool is_write(const std::string& frame) {
  constexpr std::size_t kCode = 2;
  if (frame.size() <= kCode) return false;
  const CommandInfo* row = find_command(static_cast<std::uint8_t>(frame[kCode]));
  return row != nullptr && row->kind == CommandKind::write;
}

}  // namespace

void AnswersOut::attempt_written(const std::string& frame, double at) {
  attempts_.push_back({frame, at});
}

void AnswersOut::drop_old(double now, double latest_seconds) {
  std::erase_if(attempts_,
                [&](const Attempt& attempt) { return now - attempt.written_at > latest_seconds; });
  std::erase_if(echoes_,
                [&](const auto& echo) { return now - echo.second.learned_at > latest_seconds; });
}

bool AnswersOut::may_answer(const Attempt& attempt, const std::string& answer) const {
  const auto echo = echoes_.find(attempt.frame);
  return echo == echoes_.end() || echo->second.answer == answer;
}

bool AnswersOut::answer_came(const std::string& answer, const std::string& frame, double now) {
  std::vector<std::size_t> of_kind;
  for (std::size_t i = 0; i < attempts_.size(); ++i) {
    if (reply_answers_request(attempts_[i].frame, answer)) of_kind.push_back(i);
  }
  if (of_kind.empty()) return false;
  std::vector<std::size_t> candidates;
  std::copy_if(of_kind.begin(), of_kind.end(), std::back_inserter(candidates),
               [&](std::size_t i) { return may_answer(attempts_[i], answer); });
  if (candidates.empty()) {
    // What a write's answers carried no longer holds: none of it is trusted.
    for (const std::size_t i : of_kind) echoes_.erase(attempts_[i].frame);
    candidates = of_kind;
  }
  const std::string& oldest = attempts_[candidates.front()].frame;
  const bool other_bytes = std::any_of(candidates.begin(), candidates.end(),
                                       [&](std::size_t i) { return attempts_[i].frame != frame; });
  const bool one_request = std::all_of(candidates.begin(), candidates.end(),
                                       [&](std::size_t i) { return attempts_[i].frame == oldest; });
  if (one_request && is_write(oldest)) echoes_[oldest] = {answer, now};
  // The oldest it may answer is settled, and so is every older one of its kind: their answers
  // would have come before it.
  for (auto i = of_kind.rbegin(); i != of_kind.rend(); ++i) {
    if (*i <= candidates.front())
      attempts_.erase(attempts_.begin() + static_cast<std::ptrdiff_t>(*i));
  }
  return other_bytes;
}

bool AnswersOut::other_bytes_of_kind(const std::string& frame) const {
  return std::any_of(attempts_.begin(), attempts_.end(), [&](const Attempt& attempt) {
    return attempt.frame != frame && reply_answers_request(frame, attempt.frame);
  });
}

int AnswersOut::unanswered_since(const std::string& frame, double since) const {
  return static_cast<int>(std::count_if(attempts_.begin(), attempts_.end(), [&](const Attempt& a) {
    return a.frame == frame && a.written_at >= since;
  }));
}

}  // namespace ecu
