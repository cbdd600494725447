#include "link/answers_out.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "decode/command_table.hpp"

namespace ecu {
namespace {

constexpr std::size_t kCode = 2;

const CommandInfo* row_of(const std::string& frame) {
  return frame.size() > kCode ? find_command(static_cast<std::uint8_t>(frame[kCode])) : nullptr;
}

// A write's echo carries back what it wrote, the same every time; a read's answer carries what
// the controller has now, which moves.
bool is_write(const std::string& frame) {
  const CommandInfo* row = row_of(frame);
  return row != nullptr && row->kind == CommandKind::write;
}

}  // namespace

bool has_answer_length(const std::string& frame) {
  const CommandInfo* row = row_of(frame);
  return row == nullptr || frame.size() == static_cast<std::size_t>(row->reply_length) + 2;
}

void AnswersOut::attempt_written(const std::string& frame, double at) {
  attempts_.push_back({frame, at});
}

bool AnswersOut::may_answer(std::size_t i, const std::string& answer, double read_at) const {
  const Attempt& attempt = attempts_[i];
  if (attempt.written_at > read_at || !reply_answers_request(attempt.frame, answer)) return false;
  const auto echo = echoes_.find(attempt.frame);
  return echo == echoes_.end() || echo->second.answer == answer;
}

std::vector<AnswersOut::Placed> AnswersOut::frames_came(const std::vector<std::string>& frames,
                                                        double read_at, const std::string& taker) {
  const std::size_t count = attempts_.size();
  std::vector<Placed> placed(frames.size());
  std::vector<std::optional<std::size_t>> earliest(frames.size());
  std::vector<bool> passed(count, false);
  const auto of_kind = [&](std::size_t i, const std::string& frame) {
    return reply_answers_request(attempts_[i].frame, frame);
  };
  const auto first_open = [&](const std::string& frame) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < count; ++i) {
      if (!passed[i] && may_answer(i, frame, read_at)) return i;
    }
    return std::nullopt;
  };
  // The earliest: each answer to the first attempt of its kind that it may answer and that no
  // earlier answer has passed.
  for (std::size_t j = 0; j < frames.size(); ++j) {
    const std::string& frame = frames[j];
    if (!has_answer_length(frame)) continue;
    auto first = first_open(frame);
    if (!first) {
      // What a write's answers carried no longer holds for this kind: none of it is trusted.
      for (std::size_t i = 0; i < count; ++i) {
        if (of_kind(i, frame)) echoes_.erase(attempts_[i].frame);
      }
      first = first_open(frame);
    }
    if (!first) {
      // It answers nothing out that it could (a stray frame, an answer later than allowed for):
      // it may be any attempt's of its kind.
      for (std::size_t i = 0; i < count; ++i) {
        if (!passed[i] && of_kind(i, frame) && attempts_[i].frame != taker) {
          placed[j].in_doubt = true;
        }
      }
      continue;
    }
    earliest[j] = first;
    placed[j].earliest_written = attempts_[*first].written_at;
    for (std::size_t i = 0; i <= *first; ++i) {
      if (of_kind(i, frame)) passed[i] = true;
    }
  }
  // The latest: from the newest answer back, each to the last attempt it may answer before the
  // one the answer after it took at the latest.
  std::vector<bool> blocked(count, false);
  std::map<std::string, Echo> learned;
  for (std::size_t j = frames.size(); j-- > 0;) {
    if (!earliest[j]) continue;
    const std::string& frame = frames[j];
    std::size_t latest = *earliest[j];
    for (std::size_t i = count; i-- > *earliest[j];) {
      if (!blocked[i] && may_answer(i, frame, read_at)) {
        latest = i;
        break;
      }
    }
    placed[j].latest_written = attempts_[latest].written_at;
    for (std::size_t i = latest; i < count; ++i) {
      if (of_kind(i, frame)) blocked[i] = true;
    }
    std::optional<std::string> only_bytes;
    bool one_request = true;
    for (std::size_t i = *earliest[j]; i <= latest; ++i) {
      if (!may_answer(i, frame, read_at)) continue;
      if (attempts_[i].frame != taker) placed[j].in_doubt = true;
      if (only_bytes && *only_bytes != attempts_[i].frame) one_request = false;
      only_bytes = attempts_[i].frame;
    }
    if (one_request && only_bytes && is_write(*only_bytes)) learned[*only_bytes] = {frame, read_at};
  }
  for (auto& [bytes, echo] : learned) echoes_[bytes] = echo;
  // No answer still to come can be one to an attempt an answer seen has passed.
  for (std::size_t i = count; i-- > 0;) {
    if (passed[i]) attempts_.erase(attempts_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return placed;
}

void AnswersOut::answered_own(const std::string& frame, double own_written) {
  std::erase_if(attempts_, [&](const Attempt& attempt) {
    return attempt.frame == frame && attempt.written_at <= own_written;
  });
}

void AnswersOut::forget_before(double written_before) {
  std::erase_if(attempts_,
                [&](const Attempt& attempt) { return attempt.written_at < written_before; });
  std::erase_if(echoes_, [&](const auto& echo) { return echo.second.learned_at < written_before; });
}

bool AnswersOut::other_bytes_may_come(const std::string& frame, double written_from) const {
  return std::any_of(attempts_.begin(), attempts_.end(), [&](const Attempt& attempt) {
    return attempt.written_at >= written_from && attempt.frame != frame &&
           reply_answers_request(frame, attempt.frame);
  });
}

}  // namespace ecu
