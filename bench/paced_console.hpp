#pragma once
// What the benchmarks that replay sequences on the tests' fake line share: a scratch working
// folder, and the console from program start on a fake line paced at 38400 baud on a manual
// clock (the same figures on every run).

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "link/comm_link.hpp"
#include "link/comm_port.hpp"
#include "link/paced_line.hpp"
#include "model/shared_state.hpp"
#include "support/fake_serial_port.hpp"
#include "ui/ui.hpp"

namespace bench {

// A working folder of the run's own, with a presenter that answers every box, removed at the
// end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    ui::install_presenter(std::make_shared<ui::ScriptedPresenter>());
  }
  ~ScratchFolder() {
    ui::discard_all_forms();
    if (folder_.empty()) return;
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  [[nodiscard]] bool made() const { return !folder_.empty(); }

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};

class PacedConsole {
 public:
  PacedConsole(bool byte_by_byte, const test::PacedLine::Controller& controller) {
    ui::discard_all_forms();
    ecu::reset_shared_state();
    ecu::reset_link_state();
    clock_ = std::make_shared<ui::ManualClock>();
    ui::install_clock(clock_);
    line_ = test::install_fake_serial_port();
    paced_ = std::make_unique<test::PacedLine>(*line_, *clock_, byte_by_byte, controller);
  }
  virtual ~PacedConsole() {
    ui::discard_all_forms();
    ecu::set_serial_port_factory(nullptr);
    ui::install_clock(nullptr);
  }
  PacedConsole(const PacedConsole&) = delete;
  PacedConsole& operator=(const PacedConsole&) = delete;

  // Opens the link on the fake line, as start-up does.
  static void open_link() {
    ecu::com_port = 1;
    ecu::open_comm_link();
  }
  [[nodiscard]] std::size_t frames() const { return line_->writes.size(); }
  [[nodiscard]] double now() const { return clock_->monotonic_seconds(); }

 protected:
  std::shared_ptr<ui::ManualClock> clock_;
  std::shared_ptr<test::FakeLine> line_;
  std::unique_ptr<test::PacedLine> paced_;
};

}  // namespace bench
