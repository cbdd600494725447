#include "sim/controller_program.hpp"

#include <pthread.h>
#include <signal.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <utility>

namespace sim {
namespace {

constexpr timespec kWaitStep{0, 100'000'000};

// The signals whose default ends a program, taken here instead so the last change is saved
// first: the terminal closed (SIGHUP), Ctrl-C and Ctrl-\, the output's reader gone (SIGPIPE),
// kill's default and the others a user or a limit sends. The real-time ones are added below.
// Those that report a fault (SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP) keep
// their default and its core file, SIGKILL cannot be taken at all, and SIGXFSZ stays the file
// writer's, which turns it into a save that fails with a message.
constexpr std::array kEndingSignals{
    SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM,
    SIGUSR2,   SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGPWR,
#ifdef SIGSTKFLT  // not on every processor
    SIGSTKFLT,
#endif
};

bool ignored_from_the_start(int signal_number) {
  struct sigaction current {};
  return ::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// SIGUSR1 and the ending signals, but none the program was started with ignored (by nohup, or
// as a shell's background job): a blocked signal is queued even when ignored, so waiting for
// it would end the program where its starter meant it to go on.
sigset_t waited_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  const auto wait_for = [&signals](int signal_number) {
    if (!ignored_from_the_start(signal_number)) sigaddset(&signals, signal_number);
  };
  wait_for(SIGUSR1);
  for (const int signal_number : kEndingSignals) wait_for(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    wait_for(signal_number);
  }
  return signals;
}

// The whole text as a number, or nothing.
template <typename Number>
std::optional<Number> number_in(const std::string& text) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ProgramOptions> program_options(const std::vector<std::string>& arguments,
                                              std::string& refusal) {
  // A line rate a serial port can have, and a delay the controller's time can hold: a delay
  // of 1e300 s once overflowed it, and the controller answered nothing more.
  constexpr int kLowestBaud = 300;
  constexpr int kHighestBaud = 4'000'000;
  constexpr double kLongestDelay = 60;
  ProgramOptions options;
  std::vector<std::string> numbers;
  bool calibration_given = false;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    if (argument == "--calibration") {
      if (k + 1 == arguments.size() || arguments[k + 1].empty()) {
        refusal = "option --calibration needs a file name";
        return std::nullopt;
      }
      const std::string& file = arguments[++k];
      // `--calibration --help` once ran on a new file named "--help".
      if (file.starts_with("-")) {
        refusal = "option --calibration needs a file name, not " + file;
        refusal += " (a file of that name is given as ./" + file + ")";
        return std::nullopt;
      }
      // Of two, the program once ran on the last and said nothing of the first.
      if (calibration_given) {
        refusal = "option --calibration given twice: " + options.calibration_path + " and " + file;
        return std::nullopt;
      }
      calibration_given = true;
      options.calibration_path = file;
    } else if (argument.starts_with("-") && !number_in<double>(argument)) {
      refusal = "unknown option " + argument;
      return std::nullopt;
    } else {
      numbers.push_back(argument);
    }
  }
  if (numbers.size() > 2) {
    refusal = "one argument too many: " + numbers[2];
    return std::nullopt;
  }
  if (!numbers.empty()) {
    const auto baud = number_in<int>(numbers[0]);
    if (!baud || (*baud != 0 && (*baud < kLowestBaud || *baud > kHighestBaud))) {
      refusal =
          "baud rate " + numbers[0] + " is neither 0 nor a whole number from 300 to 4,000,000";
      return std::nullopt;
    }
    options.baud = *baud;
  }
  if (numbers.size() == 2) {
    // Not-a-number fails both comparisons, so it is refused with the infinities.
    const auto delay = number_in<double>(numbers[1]);
    if (!delay || !(*delay >= 0 && *delay <= kLongestDelay)) {
      refusal = "delay " + numbers[1] + " is not a number of seconds from 0 to 60";
      return std::nullopt;
    }
    options.reply_delay = *delay;
  }
  return options;
}

CalibrationKeeper::CalibrationKeeper(const SimulatedController& controller, std::string file,
                                     SaveCalibration save, SavingPace pace, bool not_saved_yet)
    : controller_(controller),
      file_(std::move(file)),
      save_(std::move(save)),
      pace_(pace),
      saved_count_(controller.calibration_write_count()),
      tell_when_saved_(not_saved_yet) {}

void CalibrationKeeper::check(ProgramClock::time_point now, bool ending) {
  if (!save_) return;
  const std::size_t count = controller_.calibration_write_count();
  if (count != seen_count_) {
    seen_count_ = count;
    last_change_ = now;
    if (!first_unsaved_) first_unsaved_ = now;
  }
  if (count == saved_count_) return;
  // What a save could not keep waits for the next change or the end: the cause (a full disk,
  // a folder taken away) is not gone by the next check.
  if (count == failed_count_ && !ending) return;
  const bool due =
      ending || now - last_change_ >= pace_.quiet || now - *first_unsaved_ >= pace_.longest;
  if (!due) return;
  const SaveReport report = save_(controller_.calibration());
  if (!report.notice.empty())
    std::fprintf(stderr, "simulated_controller: %s\n", report.notice.c_str());
  const std::string& problem = report.problem;
  if (problem.empty()) {
    saved_count_ = count;
    failed_count_.reset();
    first_unsaved_.reset();
    reported_ = false;
    // A save that wrote nothing (the file held those bytes) is no news of saving working.
    if (tell_when_saved_ && !report.unchanged) {
      std::fprintf(stderr, "simulated_controller: calibration saved to %s\n", file_.c_str());
      tell_when_saved_ = false;
    }
    return;
  }
  failed_count_ = count;
  first_unsaved_ = now;
  // Said once until a save succeeds, and at the end.
  if (!reported_ || ending) {
    std::fprintf(stderr, "simulated_controller: %s%s\n", problem.c_str(),
                 ending ? "; the changes since its last save are lost" : "");
  }
  reported_ = true;
  tell_when_saved_ = true;
}

int run_controller_program(const ProgramOptions& options) {
  // Blocked for the program's life in every thread (the controller's inherits the mask) and
  // taken only by the wait below, so none is lost between a check and the wait, and one that
  // comes during the start ends the program at its first wait.
  const sigset_t signals = waited_signals();
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::optional<HeldCalibrationFile> file;
  if (!options.calibration_path.empty()) {
    file.emplace(options.calibration_path);
    for (const std::string& message : file->messages()) {
      std::fprintf(stderr, "simulated_controller: %s\n", message.c_str());
    }
    if (file->refused()) return 1;
  }
  SimulatedController controller(1, ControllerTime::system);
  controller.set_calibration(file ? file->calibration() : starting_calibration());
  const std::size_t changes_at_start = controller.calibration_write_count();
  controller.run_engine();
  controller.set_line_rate(options.baud);
  controller.set_reply_delay(options.reply_delay);
  SaveCalibration save;
  if (file && file->saves()) save = [&file](const Calibration& kept) { return file->save(kept); };
  CalibrationKeeper keeper(controller, file ? file->file() : "", std::move(save), options.pace,
                           file && file->not_saved_at_start());
  std::printf("%s\n", controller.device_path().c_str());
  std::fflush(stdout);
  while (true) {
    const int signal_number = ::sigtimedwait(&signals, nullptr, &kWaitStep);
    if (signal_number == SIGUSR1) {
      std::printf("%zu requests answered so far\n", controller.answer_count());
      std::fflush(stdout);
    } else if (signal_number > 0) {
      break;
    }
    keeper.check(ProgramClock::now(), false);
  }
  keeper.check(ProgramClock::now(), true);
  std::printf("%zu requests answered\n", controller.answer_count());
  // Only a byte that differs from what the file holds is a change lost.
  if (file && !file->saves() && controller.calibration_write_count() != changes_at_start &&
      controller.calibration() != file->calibration()) {
    std::fprintf(stderr,
                 "simulated_controller: %s; the changes made while this program ran are lost\n",
                 file->never_saved().c_str());
    return 2;
  }
  return keeper.last_save_failed() ? 2 : 0;
}

}  // namespace sim
