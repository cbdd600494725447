#pragma once
// The console from program start on a fake line paced at 38400 baud on a manual clock (the
// same figures on every run), for the tests and benchmarks that replay sequences on it.

#include <memory>

#include "link/comm_link.hpp"
#include "link/comm_port.hpp"
#include "link/paced_line.hpp"
#include "model/shared_state.hpp"
#include "support/fake_serial_port.hpp"
#include "ui/ui.hpp"

namespace test {

class PacedConsole {
 public:
  PacedConsole(bool byte_by_byte, const PacedLine::Controller& controller) {
    ui::discard_all_forms();
    ecu::reset_shared_state();
    ecu::reset_link_state();
    clock_ = std::make_shared<ui::ManualClock>();
    ui::install_clock(clock_);
    line_ = install_fake_serial_port();
    paced_ = std::make_unique<PacedLine>(*line_, *clock_, byte_by_byte, controller);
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
  std::shared_ptr<FakeLine> line_;
  std::unique_ptr<PacedLine> paced_;
};

}  // namespace test
