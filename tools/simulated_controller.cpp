// The simulated controller as a program of its own, for trying the console without a
// controller: it prints the terminal's device and answers until it is ended. Start the
// console with ECU_COM1 set to the printed device. Its engine goes round a drive cycle
// (sim/running_engine.hpp) on a calibration a user recognises; with --calibration the
// calibration is read from FILE at the start and saved to it as the console changes it, and
// on every signal that ends the program (sim/controller_program.hpp); a run that ends with
// changes not in FILE (bytes that differ from what it holds), whatever kept them out, ends
// with status 2 and says so. A second program on the same file, whatever name leads to it,
// or a FILE that is no regular file, is refused with status 1; a FILE it may read but never
// save is used, and changes are not kept. An option it does not know, --calibration without a
// FILE, with one that starts with "-" or given twice, a baud that is neither 0 nor from 300
// to 4,000,000, or a delay that is no number of seconds from 0 to 60 is refused with the
// usage and status 1.
// SIGUSR1 prints the number of requests answered so far, for counting the requests of a
// stretch of time. Messages about the calibration go to the error output.
//
// Usage: simulated_controller [--calibration FILE] [baud [delay]]
//          baud 0 sends each reply whole (default 38400); delay: seconds before each answer
//          (default 0)

#include <cstdio>
#include <string>
#include <vector>

#include "sim/controller_program.hpp"

int main(int argc, char** argv) {
  std::string refusal;
  const auto options =
      sim::program_options(std::vector<std::string>(argv + 1, argv + argc), refusal);
  if (!options) {
    std::fprintf(stderr, "simulated_controller: %s\n%s\n", refusal.c_str(), sim::kProgramUsage);
    return 1;
  }
  return sim::run_controller_program(*options);
}
