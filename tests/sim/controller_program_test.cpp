// The simulated controller program: its last change saved on every signal that ends it, a
// second program on the same calibration file refused, and a save that failed tried again at
// the next change and at the end, not at every check.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/link_test.hpp"
#include "sim/calibration_file.hpp"
#include "sim/controller_program.hpp"

namespace {

using namespace std::chrono_literals;

constexpr uid_t kNobody = 65534;

struct Program {
  pid_t pid = -1;
  int output = -1;  // both its outputs
  // Its lines until it named its terminal (the last line) or ended.
  std::vector<std::string> lines;
  [[nodiscard]] bool started() const { return !lines.empty() && lines.back().starts_with("/dev/"); }
};

std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The next line of its outputs, or "" once they ended.
std::string next_line(const Program& program) {
  std::string line;
  for (char byte = 0; ::read(program.output, &byte, 1) == 1 && byte != '\n';) line += byte;
  return line;
}

// The program in a child, with saving paced so that only its end saves unless told, started
// with `ignored` ignored as nohup does, as user nobody when `as_nobody` and the tests run as root.
Program start_program(const std::string& calibration_path, int ignored = 0, bool as_nobody = false,
                      sim::SavingPace pace = {24h, 24h}) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  std::fflush(nullptr);
  Program program{::fork(), pipe_ends[0], {}};
  if (program.pid == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::dup2(pipe_ends[1], STDERR_FILENO);
    // As a program started from a terminal has them, whatever the tests were started with.
    for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM})
      std::signal(signal_number, SIG_DFL);
    if (ignored != 0) std::signal(ignored, SIG_IGN);
    if (as_nobody && ::getuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(3);
    }
    ::_exit(sim::run_controller_program({calibration_path, 0, 0.0, pace}));
  }
  ::close(pipe_ends[1]);
  for (std::string line; !program.started() && !(line = next_line(program)).empty();) {
    program.lines.push_back(line);
  }
  return program;
}

// Its exit status once it ended, or -1 when a signal ended it.
int exit_status(const Program& program) {
  ::close(program.output);
  int status = 0;
  ::waitpid(program.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What it says until a check of its calibration has run since now: a check follows each
// SIGUSR1 it counts, so one has run by the time it counts the second.
std::vector<std::string> lines_past_a_check(const Program& program) {
  std::vector<std::string> lines;
  for (int counted = 0; counted < 2; ++counted) {
    ::kill(program.pid, SIGUSR1);
    for (std::string line;
         !(line = next_line(program)).empty() && !line.ends_with(" requests answered so far");) {
      lines.push_back(line);
    }
  }
  return lines;
}

// Writes 0x5A to address 0x0100 through the program's terminal; true once the answer says
// the byte is stored (the request echoed with its sum).
bool write_memory_byte(const Program& program) {
  const std::string request("\x02\x08\x65\x00\x01\x5A\xCA\x00", 8);
  const int terminal = ::open(program.lines.back().c_str(), O_RDWR | O_NOCTTY);
  std::string answer;
  if (::write(terminal, request.data(), 8) == 8) {
    for (char byte = 0; answer.size() < 8 && ::read(terminal, &byte, 1) == 1;) answer += byte;
  }
  ::close(terminal);
  return answer == request;
}

using ControllerProgramTest = test::LinkTest;

TEST_F(ControllerProgramTest, KeepsTheLastChangeOnEverySignalThatEndsIt) {
  struct Case {
    int signal_number;
    bool ignored_at_start;  // then it goes on, and SIGTERM ends it
  };
  const Case cases[] = {{SIGHUP, false}, {SIGQUIT, false},   {SIGPIPE, false}, {SIGTERM, false},
                        {SIGINT, false}, {SIGSTKFLT, false}, {SIGHUP, true}};
  for (const Case& c : cases) {
    const std::string name =
        ::strsignal(c.signal_number) + std::string(c.ignored_at_start ? " ignored" : "");
    std::filesystem::remove("cal.txt");
    const Program program = start_program("cal.txt", c.ignored_at_start ? c.signal_number : 0);
    ASSERT_TRUE(program.started() && write_memory_byte(program)) << name;
    ::kill(program.pid, c.signal_number);
    if (c.ignored_at_start) {
      // Of two signals waiting, the system gives the lower-numbered first: a SIGHUP taken
      // would end it before it counts.
      ::kill(program.pid, SIGUSR1);
      EXPECT_EQ(next_line(program), "1 requests answered so far") << name;
      ::kill(program.pid, SIGTERM);
    }
    EXPECT_EQ(exit_status(program), 0) << name;
    EXPECT_EQ(sim::load_calibration_file("cal.txt").calibration.memory[0x0100], 0x5A) << name;
  }
}

TEST_F(ControllerProgramTest, ASecondProgramOnTheSameFileIsRefusedWhateverItsName) {
  // The first reaches a damaged file through a link: that file is put aside under its own name.
  std::ofstream("real.txt") << "damaged\n";
  std::filesystem::create_symlink("real.txt", "cal.txt");
  std::filesystem::create_directory("sub");
  const Program first = start_program("cal.txt", 0, false, {0s, 0s});
  ASSERT_TRUE(first.started() && write_memory_byte(first));
  EXPECT_EQ(first.lines.at(1),
            "simulated_controller: calibration file real.txt is damaged (line 1: not a "
            "calibration file of this simulator); it is kept as real.txt.damaged: starting from "
            "the starting calibration");
  std::string damaged;
  EXPECT_TRUE(std::getline(std::ifstream("real.txt.damaged"), damaged) && damaged == "damaged");
  EXPECT_TRUE(std::filesystem::is_symlink("cal.txt"));
  // Its lock goes on to each file it saves.
  for (int wait = 0;
       wait < 1000 && sim::load_calibration_file("real.txt").calibration.memory[0x0100] != 0x5A;
       ++wait) {
    std::this_thread::sleep_for(10ms);
  }
  std::filesystem::create_hard_link("real.txt", "hard.txt");
  for (const std::string name : {"cal.txt", "real.txt", "hard.txt", "sub/../real.txt"}) {
    const Program second = start_program(name);
    EXPECT_EQ(second.lines,
              std::vector<std::string>{"simulated_controller: calibration file " + name +
                                       " is in use by another simulated controller: "
                                       "end that one first, or give another file"});
    if (second.started()) ::kill(second.pid, SIGTERM);
    EXPECT_EQ(exit_status(second), 1) << name;
  }
  ::kill(first.pid, SIGTERM);
  EXPECT_EQ(exit_status(first), 0);
}

// The file its path led to at the start is the one it reads and saves, or it says why not.
TEST_F(ControllerProgramTest, WorksOnTheFileItsPathLedToAtTheStart) {
  namespace fs = std::filesystem;
  // The starting calibration, or one that holds the byte the test writes already.
  const auto saved = [](const char* file, bool with_the_change = false) {
    sim::Calibration calibration = sim::starting_calibration();
    if (with_the_change) calibration.memory[0x0100] = 0x5A;
    sim::save_calibration_file(file, calibration);
  };
  // Owned by user nobody when the tests run as root, and read-only at the start.
  const auto own_read_only = [](const char* folder) {
    fs::permissions(".", fs::perms::owner_all | fs::perms::others_exec);
    if (::geteuid() == 0) {
      ::chown(folder, kNobody, kNobody);
      ::chown((fs::path(folder) / "cal.txt").c_str(), kNobody, kNobody);
    }
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  };
  // Another user's folder can be made only as root.
  enum class As { self, nobody_when_root, another_user };
  struct Case {
    const char* path;
    std::function<void()> before, while_running;
    As as;
    std::vector<std::string> messages;
    int status;
    std::string changed, unchanged;  // the files with and without the change written
  };
  const Case cases[] = {
      {"cur",
       [&] {
         saved("v1.txt");
         saved("v2.txt");
         fs::create_symlink("v1.txt", "cur");
         std::ofstream("v1.txt.0123456789ab.tmp") << "the user's\n";
       },
       [] {
         fs::remove("cur");
         fs::create_symlink("v2.txt", "cur");
         std::ofstream("v1.txt.ba9876543210.tmp") << "the user's too\n";
       },
       As::self,
       {"calibration file cur leads to v1.txt, the file read and saved until this program ends",
        "calibration read from v1.txt",
        "Left as it is, as nothing shows that the simulated controller made it: "
        "v1.txt.0123456789ab.tmp. A save that was cut short leaves such a file; remove it if it "
        "is not yours.",
        "Left as they are, as nothing shows that the simulated controller made them: "
        "v1.txt.0123456789ab.tmp, v1.txt.ba9876543210.tmp. A save that was cut short leaves such "
        "files; remove those that are not yours."},
       0,
       "v1.txt",
       "v2.txt"},
      {"sub/cal.txt",
       [] { fs::create_directory("sub"); },
       [] {
         fs::rename("sub", "moved");
         fs::create_directory("sub");
       },
       As::self,
       {"no calibration file sub/cal.txt yet: starting from the starting calibration",
        "calibration file sub/cal.txt not saved: its folder sub was moved, removed or replaced "
        "while this program ran; the changes since its last save are lost"},
       2,
       "",
       "moved/cal.txt"},
      {"shared/cal.txt",
       [&] {
         fs::create_directory("shared");
         saved("shared/cal.txt");
         fs::permissions(".", fs::perms::owner_all | fs::perms::others_exec);
         fs::permissions("shared", fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
       },
       [] {},
       As::another_user,
       {"calibration read from shared/cal.txt",
        "calibration file shared/cal.txt cannot be saved (Permission denied (open)), so the "
        "changes made while this program runs are not kept",
        "calibration file shared/cal.txt cannot be saved (Permission denied (open)); the changes "
        "made while this program ran are lost"},
       2,
       "",
       "shared/cal.txt"},
      // A write of the byte the file holds is no change, whether saving may come back or not.
      {"held/cal.txt",
       [&] {
         fs::create_directory("held");
         saved("held/cal.txt", true);
         fs::permissions(".", fs::perms::owner_all | fs::perms::others_exec);
         fs::permissions("held", fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
       },
       [] {},
       As::another_user,
       {"calibration read from held/cal.txt",
        "calibration file held/cal.txt cannot be saved (Permission denied (open)), so the "
        "changes made while this program runs are not kept"},
       0,
       "held/cal.txt",
       ""},
      {"still/cal.txt",
       [&] {
         fs::create_directory("still");
         saved("still/cal.txt", true);
         own_read_only("still");
       },
       [] {},
       As::nobody_when_root,
       {"calibration read from still/cal.txt",
        "calibration file still/cal.txt cannot be saved now (Permission denied (open)): it is "
        "tried again at each change and at the end"},
       0,
       "still/cal.txt",
       ""},
      // Read-only for a moment, the user's own folder is written once it may be.
      {"own/cal.txt",
       [&] {
         fs::create_directory("own");
         saved("own/cal.txt");
         own_read_only("own");
       },
       [] { fs::permissions("own", fs::perms::owner_all); },
       As::nobody_when_root,
       {"calibration read from own/cal.txt",
        "calibration file own/cal.txt cannot be saved now (Permission denied (open)): it is tried "
        "again at each change and at the end",
        "calibration saved to own/cal.txt"},
       0,
       "own/cal.txt",
       ""},
      {"damaged/cal.txt",
       [&] {
         fs::create_directory("damaged");
         std::ofstream("damaged/cal.txt") << "damaged\n";
         own_read_only("damaged");
       },
       [] { fs::permissions("damaged", fs::perms::owner_all); },
       As::nobody_when_root,
       {"calibration file damaged/cal.txt is damaged (line 1: not a calibration file of this "
        "simulator); it cannot be kept as damaged/cal.txt.damaged (Permission denied) yet, so it "
        "is put aside at the first save: starting from the starting calibration",
        "calibration file damaged/cal.txt cannot be saved now (Permission denied (open)): it is "
        "tried again at each change and at the end",
        "calibration saved to damaged/cal.txt"},
       0,
       "damaged/cal.txt",
       ""},
  };
  for (const Case& c : cases) {
    if (c.as == As::another_user && ::geteuid() != 0) continue;
    c.before();
    const Program program = start_program(c.path, 0, c.as != As::self);
    ASSERT_TRUE(program.started() && write_memory_byte(program)) << c.path;
    c.while_running();
    ::kill(program.pid, SIGTERM);
    std::vector<std::string> messages(program.lines.begin(), program.lines.end() - 1);
    // Then what it says as it ends; its count on the output goes with it.
    for (std::string line; !(line = next_line(program)).empty();) messages.push_back(line);
    for (std::string& message : messages) message.erase(0, message.find(' ') + 1);
    EXPECT_EQ(messages, c.messages) << c.path;
    EXPECT_EQ(exit_status(program), c.status) << c.path;
    if (!c.changed.empty()) {
      EXPECT_EQ(sim::load_calibration_file(c.changed).calibration.memory[0x0100], 0x5A) << c.path;
    }
    if (!c.unchanged.empty()) {
      EXPECT_NE(sim::load_calibration_file(c.unchanged).calibration.memory[0x0100], 0x5A) << c.path;
    }
  }
  EXPECT_EQ(file_text("damaged/cal.txt.damaged"), "damaged\n");
  for (const char* folder : {"shared", "held", "still"}) {
    if (fs::exists(folder)) fs::permissions(folder, fs::perms::owner_all);
  }
}

TEST_F(ControllerProgramTest, ASaveThatFailedIsTriedAgainAtTheNextChangeAndAtTheEnd) {
  sim::SimulatedController controller(1);
  controller.set_calibration(sim::starting_calibration());
  auto write_ego_secs = [&controller, value = 40U]() mutable {
    controller.settings().answer('b', ++value, 0, 0);
  };
  const sim::ProgramClock::time_point start{};
  for (const bool ending : {false, true}) {
    // A file where the calibration's folder should be: the save fails with "Not a directory".
    std::ofstream("folder") << "not a folder\n";
    sim::CalibrationKeeper keeper(controller, "folder/cal.txt",
                                  [](const sim::Calibration& kept) {
                                    return sim::save_calibration_file("folder/cal.txt", kept);
                                  },
                                  {1s, 3s});
    write_ego_secs();
    keeper.check(start, false);
    keeper.check(start + 1s, false);
    EXPECT_TRUE(keeper.last_save_failed());
    std::filesystem::remove("folder");
    std::filesystem::create_directory("folder");
    for (auto later = 2s; later <= 10s; later += 1s) keeper.check(start + later, false);
    EXPECT_FALSE(std::filesystem::exists("folder/cal.txt")) << "tried again with no change";
    if (!ending) write_ego_secs();
    keeper.check(start + 10s, ending);
    keeper.check(start + 11s, false);
    EXPECT_TRUE(std::filesystem::exists("folder/cal.txt")) << ending;
    EXPECT_FALSE(keeper.last_save_failed());
    std::filesystem::remove_all("folder");
  }
}

// Once its name leads elsewhere than to the file it holds, nothing more is saved there, the
// program ends with the changes said lost, and the file it holds stays locked. A file with
// the very bytes it saved, put back under a new inode, is its own and saving goes on.
TEST_F(ControllerProgramTest, SavesNoMoreThroughANameThatLeadsElsewhere) {
  namespace fs = std::filesystem;
  enum class AtTheName { held_text, users_text, change };
  struct Case {
    const char* done_while_it_runs;       // by the user, in the test's folder
    const char* cause;                    // "": the change is saved
    std::vector<std::string> names_held;  // each refused to a second program
    AtTheName at_the_name;
  };
  const Case cases[] = {
      {"mv cal.txt repo.txt; ln -s repo.txt cal.txt",
       "a symbolic link was put at its name",
       {"cal.txt", "repo.txt"},
       AtTheName::held_text},
      {"echo user >user.txt; mv user.txt cal.txt",
       "another file was put at its name",
       {},
       AtTheName::users_text},
      {"echo user >user.txt; cp user.txt cal.txt",
       "something else wrote over it",
       {"cal.txt"},
       AtTheName::users_text},
      {"sed -i -e '' cal.txt", "", {"cal.txt"}, AtTheName::change},
      {"cp cal.txt copy.txt; cp --remove-destination copy.txt cal.txt",
       "",
       {"cal.txt"},
       AtTheName::change},
      {"tar cf cal.tar cal.txt; rm cal.txt; tar xf cal.tar", "", {"cal.txt"}, AtTheName::change},
  };
  for (const Case& c : cases) {
    for (const char* name : {"cal.txt", "repo.txt"}) fs::remove(name);
    const Program program = start_program("cal.txt", 0, false, {0s, 0s});
    ASSERT_TRUE(program.started()) << c.done_while_it_runs;
    const std::string held = file_text("cal.txt");
    ASSERT_EQ(std::system(c.done_while_it_runs), 0) << c.done_while_it_runs;
    ASSERT_TRUE(write_memory_byte(program)) << c.done_while_it_runs;
    const std::string not_saved =
        "simulated_controller: calibration file cal.txt not saved: " + std::string(c.cause) +
        " while this program ran, so nothing more is saved there";
    const bool saved = *c.cause == '\0';
    EXPECT_EQ(lines_past_a_check(program),
              saved ? std::vector<std::string>{} : std::vector<std::string>{not_saved})
        << c.done_while_it_runs;
    for (const std::string& name : c.names_held) {
      const Program second = start_program(name);
      if (second.started()) ::kill(second.pid, SIGTERM);
      EXPECT_EQ(exit_status(second), 1) << c.done_while_it_runs << " " << name;
    }
    ::kill(program.pid, SIGTERM);
    // Its count on the output is never flushed: the child ends with _exit.
    EXPECT_EQ(next_line(program),
              saved ? "" : not_saved + "; the changes since its last save are lost");
    EXPECT_EQ(exit_status(program), saved ? 0 : 2) << c.done_while_it_runs;
    switch (c.at_the_name) {
      case AtTheName::held_text:
        EXPECT_EQ(file_text("cal.txt"), held) << c.done_while_it_runs;
        break;
      case AtTheName::users_text:
        EXPECT_EQ(file_text("cal.txt"), "user\n") << c.done_while_it_runs;
        break;
      case AtTheName::change:
        EXPECT_EQ(sim::load_calibration_file("cal.txt").calibration.memory[0x0100], 0x5A)
            << c.done_while_it_runs;
        break;
    }
  }
}

// A second program started after a save's rename, before the saver locks its new file, waits
// for the folder's lock and is then refused; the saver keeps its file.
TEST_F(ControllerProgramTest, ASecondProgramStartedInTheGapOfASavesRenameIsRefused) {
  std::promise<void> second_waits;
  std::promise<void> first_saved;
  sim::HeldFileSeams second_seams;
  second_seams.folder_busy = [&, saved = first_saved.get_future().share()] {
    second_waits.set_value();
    saved.wait();
  };
  std::future<bool> second_refused;
  sim::HeldFileSeams first_seams;
  first_seams.renamed = [&] {
    second_refused = std::async(std::launch::async, [&] {
      return sim::HeldCalibrationFile("cal.txt", second_seams).refused();
    });
    // On until the second waits for the folder, or has started without waiting.
    const std::future<void> waits = second_waits.get_future();
    while (waits.wait_for(1ms) != std::future_status::ready &&
           second_refused.wait_for(0s) != std::future_status::ready) {
    }
  };
  sim::HeldCalibrationFile first("cal.txt", first_seams);
  // A change, as a save of the bytes the file holds writes nothing.
  sim::Calibration changed = sim::starting_calibration();
  changed.memory[0x0100] = 0x5A;
  EXPECT_EQ(first.save(changed).problem, "");
  first_saved.set_value();
  EXPECT_TRUE(second_refused.valid() && second_refused.get());
}

TEST(ProgramOptionsTest, RefusesWhatItDoesNotKnowAndTakesNothingForWhatItIsNot) {
  struct Case {
    std::vector<std::string> arguments;
    std::string taken;  // "file|baud|delay", or the refusal
  };
  const Case cases[] = {
      {{}, "|38400|0"},
      {{"--calibration", "x.txt", "0", "0.04"}, "x.txt|0|0.04"},
      {{"9600", "--calibration", "x.txt"}, "x.txt|9600|0"},
      {{"--calibraton", "x.txt"}, "unknown option --calibraton"},
      {{"--calibration"}, "option --calibration needs a file name"},
      {{"--calibration", ""}, "option --calibration needs a file name"},
      {{"--calibration", "--help", "0"},
       "option --calibration needs a file name, not --help (a file of that name is given as "
       "./--help)"},
      {{"--calibration", "a.txt", "--calibration", "b.txt", "0"},
       "option --calibration given twice: a.txt and b.txt"},
      {{"x.txt"}, "baud rate x.txt is neither 0 nor a whole number from 300 to 4,000,000"},
      {{"-9600"}, "baud rate -9600 is neither 0 nor a whole number from 300 to 4,000,000"},
      {{"299"}, "baud rate 299 is neither 0 nor a whole number from 300 to 4,000,000"},
      {{"4000001"}, "baud rate 4000001 is neither 0 nor a whole number from 300 to 4,000,000"},
      {{"300", "60"}, "|300|60"},
      {{"0", "soon"}, "delay soon is not a number of seconds from 0 to 60"},
      {{"0", "1e300"}, "delay 1e300 is not a number of seconds from 0 to 60"},
      {{"0", "inf"}, "delay inf is not a number of seconds from 0 to 60"},
      {{"0", "nan"}, "delay nan is not a number of seconds from 0 to 60"},
      {{"0", "0", "7"}, "one argument too many: 7"},
  };
  for (const Case& c : cases) {
    std::string refusal;
    const auto options = sim::program_options(c.arguments, refusal);
    std::ostringstream taken;
    if (options)
      taken << options->calibration_path << '|' << options->baud << '|' << options->reply_delay;
    EXPECT_EQ(options ? taken.str() : refusal, c.taken);
  }
}

}  // namespace
