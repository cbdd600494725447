// Writes of one calibration byte through an editor's write rule, on a fake line paced at 38400
// baud on a manual clock (the same figures on every run), against a controller that answers
// at once, after a fixed delay or after a random one, in order, and may lose an echo or store
// another value than sent. Prints, per profile, the requests per write and the writes that
// ended showing a value the controller did not hold; then the share of the line that 1,000
// writes of one item with changing values get when 1 % and 5 % of the echoes are lost.
//
// Usage: link_late_echo_bench [random write sequences per profile, default 5000]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "link/paced_console.hpp"
#include "link/paced_line.hpp"
#include "link/request.hpp"
#include "link/wire_frames.hpp"
#include "maps/editor_lifecycle.hpp"
#include "model/shared_state.hpp"
#include "scratch_folder.hpp"
#include "ui/ui.hpp"

namespace {

using test::kByteSeconds;
using test::PacedLine;

constexpr int kAddress = 0x28;
constexpr double kFrameSeconds = 8 * kByteSeconds;

// How the controller answers: `delay` after a request is in, in order; an echo lost with
// `loss`; the value stored and echoed is the one sent plus `shift` (a controller that keeps
// another value).
struct Profile {
  const char* name;
  std::function<double(std::mt19937&)> delay;
  double loss = 0;
  int shift = 0;
};

class Window final : public ecu::ViewForm {
 public:
  Window() : ecu::ViewForm("bench", "bench", 1000, 1000) {}
  ecu::EditorLifecycle lifecycle{*this};
};

class Console final : public test::PacedConsole {
 public:
  Console(const Profile& profile, unsigned seed)
      : PacedConsole(false, [this](PacedLine& line, std::size_t, double at) { answer(line, at); }),
        profile_(profile),
        random_(seed) {
    open_link();
    window_ = std::make_unique<Window>();
  }
  ~Console() override { window_.reset(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Writes `value` at `address` as an editor does; false when it ended showing a value not
  // held there.
  bool write(int value, int address = kAddress) {
    const std::string command{'e', static_cast<char>(address), '\0', static_cast<char>(value)};
    if (!window_->lifecycle.send_write(command)) return true;
    return ecu::mem_address == address && ecu::mem_value == held_[address];
  }
  void pause(double seconds) { clock_->advance(seconds); }
  [[nodiscard]] int requests() const { return requests_; }
  // The share of the time the line carried bytes: every request and every echo.
  [[nodiscard]] double line_share(double since) const {
    return (requests_ + echoes_) * kFrameSeconds / (now() - since);
  }

 private:
  // Stores the value written and echoes it in order, unless the echo is lost.
  void answer(PacedLine& line, double at) {
    const std::string& request = line_->writes.back();
    const int address = static_cast<unsigned char>(request[3]);
    held_[address] = static_cast<unsigned char>(request[5]) + profile_.shift;
    ++requests_;
    if (std::uniform_real_distribution<double>(0, 1)(random_) < profile_.loss) return;
    line.send(test::reply_frame('e', test::bytes({address, 0, held_[address]})),
              at + kFrameSeconds + profile_.delay(random_));
    ++echoes_;
  }

  Profile profile_;
  std::mt19937 random_;
  std::unique_ptr<Window> window_;
  std::map<int, int> held_;
  int requests_ = 0;
  int echoes_ = 0;
};

double fixed(double seconds) {
  return seconds;
}

void named_sequences() {
  const std::vector<std::vector<int>> sequences{{192, 192, 160}, {192, 193, 160}, {192, 160}};
  for (const double delay : {0.0, 0.04, 0.15, 0.25}) {
    for (const int shift : {0, 1}) {
      std::printf("  answered %3.0f ms late%s:", delay * 1000,
                  shift != 0 ? ", storing 1 more than sent" : "");
      for (const std::vector<int>& values : sequences) {
        Console console({"", [delay](std::mt19937&) { return fixed(delay); }, 0, shift}, 1);
        int wrong = 0;
        for (const int value : values) {
          if (!console.write(value)) ++wrong;
          console.pause(0.05);
        }
        std::string shown;
        for (const int value : values) {
          if (!shown.empty()) shown += ',';
          shown += std::to_string(value);
        }
        std::printf("  %s: %d requests, %d shown wrong", shown.c_str(), console.requests(), wrong);
      }
      std::printf("\n");
    }
  }
}

void random_sequences(int count, int items) {
  const auto between = [](double low, double high) {
    return [low, high](std::mt19937& random) {
      return std::uniform_real_distribution<double>(low, high)(random);
    };
  };
  const std::vector<Profile> profiles{
      {"at once", [](std::mt19937&) { return 0.0; }},
      {"40-99 ms, up to 16 ms more", between(0.040, 0.115)},
      {"100-300 ms", between(0.100, 0.300)},
      {"at once or 100-300 ms",
       [](std::mt19937& random) {
         return random() % 2 == 0 ? 0.0 : std::uniform_real_distribution<double>(0.1, 0.3)(random);
       }},
      {"100-300 ms, 5 % of echoes lost", between(0.100, 0.300), 0.05},
      {"100-300 ms, storing 1 more", between(0.100, 0.300), 0, 1},
  };
  for (const Profile& profile : profiles) {
    int writes = 0;
    int wrong = 0;
    int requests = 0;
    double seconds = 0;
    std::mt19937 random(7);
    for (int n = 0; n < count; ++n) {
      Console console(profile, static_cast<unsigned>(n));
      const double start = console.now();
      const int length = 2 + static_cast<int>(random() % 4);
      for (int k = 0; k < length; ++k) {
        // Few values, so the same value is often written twice in a row.
        const int address = kAddress + static_cast<int>(random() % static_cast<unsigned>(items));
        if (!console.write(150 + static_cast<int>(random() % 3), address)) ++wrong;
        ++writes;
        console.pause(std::uniform_real_distribution<double>(0, 0.06)(random));
      }
      requests += console.requests();
      seconds += console.now() - start;
    }
    std::printf("  %-34s %6d writes, %.2f requests and %3.0f ms each, %d shown wrong\n",
                profile.name, writes, static_cast<double>(requests) / writes,
                seconds * 1000 / writes, wrong);
  }
}

void writes_with_lost_echoes() {
  for (const double loss : {0.0, 0.01, 0.05}) {
    Console console({"", [](std::mt19937&) { return 0.0; }, loss}, 3);
    const double start = console.now();
    int wrong = 0;
    for (int n = 0; n < 1000; ++n) {
      if (!console.write(n % 200)) ++wrong;
    }
    std::printf("  %2.0f %% of echoes lost: %.1f %% of the line, %d requests, %d shown wrong\n",
                loss * 100, console.line_share(start) * 100, console.requests(), wrong);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
  const bench::ScratchFolder folder("late-echo-bench");
  if (!folder.made()) return 1;
  std::printf("one byte written in turn, 50 ms between writes:\n");
  named_sequences();
  std::printf("%d random sequences of 2 to 5 writes of 150, 151 or 152 per profile:\n", count);
  random_sequences(count, 1);
  std::printf("the same, each write to one of two bytes:\n");
  random_sequences(count, 2);
  std::printf("1,000 writes of one item with changing values, answered at once:\n");
  writes_with_lost_echoes();
  return 0;
}
