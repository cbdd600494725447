#pragma once
// The simulated controller as a program of its own (tools/simulated_controller.cpp): a
// controller on a pseudo-terminal running its engine, its calibration kept in a file, ended
// by a signal with its last change saved first.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/calibration_file.hpp"
#include "sim/simulated_controller.hpp"

namespace sim {

using ProgramClock = std::chrono::steady_clock;

// A change is saved once the console has written nothing for `quiet` (an Update or a data set
// upload writes hundreds of bytes in a row), and at least every `longest` while it writes.
struct SavingPace {
  ProgramClock::duration quiet = std::chrono::milliseconds(500);
  ProgramClock::duration longest = std::chrono::seconds(3);
};

using SaveCalibration = std::function<SaveReport(const Calibration&)>;

// Saves a controller's calibration to its file as the console changes it. A save that fails
// is said once on the error output and tried again at the next change, paced as any change,
// and at the end; never again and again while nothing changes. The first save that writes
// after one said to fail, here or at the start, is said too. The writer's notice of
// leftovers is said as a save gives it.
class CalibrationKeeper {
 public:
  // `save` saves to the file named `file`; without one nothing is ever written.
  // `not_saved_yet`: the start said the file cannot be saved now.
  CalibrationKeeper(const SimulatedController& controller, std::string file, SaveCalibration save,
                    SavingPace pace = {}, bool not_saved_yet = false);

  // Saves what changed when it is due at `now`; `ending` saves whatever is unsaved.
  void check(ProgramClock::time_point now, bool ending);
  // The last save failed, so the changes since the one before are not in the file.
  [[nodiscard]] bool last_save_failed() const { return failed_count_.has_value(); }

 private:
  const SimulatedController& controller_;
  std::string file_;
  SaveCalibration save_;
  SavingPace pace_;
  std::size_t saved_count_;
  std::size_t seen_count_ = saved_count_;
  std::optional<std::size_t> failed_count_;  // the changes a save could not keep
  ProgramClock::time_point last_change_{};
  std::optional<ProgramClock::time_point> first_unsaved_;
  bool reported_ = false;  // a failed save was said, and none has worked since
  bool tell_when_saved_;   // a save was said to fail, and none has written since
};

struct ProgramOptions {
  std::string calibration_path;  // empty: the starting calibration, kept nowhere
  int baud = 38400;              // 0 sends each reply whole
  double reply_delay = 0.0;      // seconds before each answer
  SavingPace pace;
};

inline constexpr const char* kProgramUsage =
    "usage: simulated_controller [--calibration FILE] [baud [delay]]";

// The options of the program's arguments (its name left out), or nothing and why not: an
// option it does not know, --calibration without a file, with one that looks like an option
// (starts with "-") or given twice, a baud rate that is neither 0 nor from 300 to 4,000,000,
// a delay that is no number of seconds from 0 to 60, one argument too many. Nothing is taken
// for what it is not.
std::optional<ProgramOptions> program_options(const std::vector<std::string>& arguments,
                                              std::string& refusal);

// Prints the terminal's device on the output and answers until a signal ends it, then saves
// what is unsaved: 0, or 2 when changes are not in the file at the end (said on the error
// output), whatever kept them out. A calibration file another program holds, or that is no
// regular file, is refused with the reason on the error output before anything else: 1. One
// it may read but not save for a lasting cause is used, and said at the start to keep no
// change.
int run_controller_program(const ProgramOptions& options);

}  // namespace sim
