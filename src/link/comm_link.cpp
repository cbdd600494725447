/*
 * Opens and reports on the serial line the console talks over. open_comm_link needs no line in
 * demo or relay mode and keeps a port already open; otherwise it opens the shared COM number, and
 * on failure a dialog offers Exit or Demo. Exit scans the ports, reports them and ends the
 * program. open_main_port records success in shared state (link_ready, the caption suffix, the
 * lost flag) and is reused by reopen_lost_comm_port. choose_com_port saves a number to port.cfg
 * and ticks the menu, but changes com_port only while no port is open.
 */
#include "link/comm_link.hpp"

#include <string>

#include "decode/setting_replies.hpp"
#include "link/comm_port.hpp"
#include "link/receive_framer.hpp"
#include "link/relay_client.hpp"
#include "link/relay_server.hpp"
#include "link/request.hpp"
#include "model/shared_state.hpp"
#include "shell/frm_dialog.hpp"
#include "shell/frm_ecu.hpp"
#include "ui/atomic_file_writer.hpp"
#include "ui/form.hpp"
#include "ui/presenter.hpp"
#include "ui/text_file.hpp"

namespace ecu {
namespace {

constexpr const char* kMainTitle = "ECU System Console";
constexpr const char* kPortFile = "port.cfg";
constexpr const char* kTerminationMessage =
    "Program is going to be terminated since it must either be set as Demo or Normal mode";
constexpr int kScannedPorts = 16;
constexpr Integer kNoChoice = -1;
constexpr Integer kExitChoice = 0;
constexpr Integer kDemoChoice = 1;

// 7 gives "07" and 12 stays "12", so scan lines read like COM-07.
std::string two_digits(int number) {
  std::string digits = std::to_string(number);
  if (digits.size() < 2) digits.insert(digits.begin(), '0');
  return digits;
}

bool open_main_port() {
  SerialPort& port = comm_port();
  // On failure no shared state changes, so the caller can still offer Exit or Demo.
  if (!port.open(com_port, nullptr)) return false;
  set_comm_port_lost(false);
  // However the program ends, the line is given back.
  ui::add_shutdown_step([] { comm_port().close(); });
  caption_suffix = " ->COM" + std::to_string(com_port);
  link_ready = kTrue;
  // The main window exists whenever the console runs; a test may work without it.
  if (FrmEcuForm* main_window = FrmEcu.if_loaded()) {
    main_window->set_caption(std::string(kMainTitle) + caption_suffix);
  }
  return true;
}

// Exit or Demo, asked until the user presses one of the two buttons.
Integer ask_port_choice() {
  auto& dialog = frm_Dialog();
  dialog.dialog_button[0].set_caption("Exit");
  dialog.dialog_button[0].set_visible(true);
  dialog.dialog_button[1].set_caption("Demo");
  dialog.dialog_button[1].set_visible(true);
  dialog.dialog_button[2].set_visible(false);
  dialog.dialog_button[3].set_visible(false);
  dialog.set_dialog_keys(&dialog.dialog_button[1]);  // Enter runs the demo
  dialog.dialog_caption.set_caption("No COM port found for COM" + std::to_string(com_port) +
                                    ".  Choose and option below.");
  dialog.dialog_detail.set_caption(com_port_detail());
  while (!ui::program_ending()) {
    // Reset before each showing, so a close without a button press reads as no choice, not as the
    // previous answer.
    frm_Dialog().dialog_choice = kNoChoice;
    frm_Dialog().show_modal();
    // The dialog may be unloaded once closed; then no choice is read.
    const FrmDialogForm* shown = frm_Dialog.if_loaded();
    const Integer choice = shown != nullptr ? shown->dialog_choice : kNoChoice;
    // Closing the window is no answer: the console cannot go on without one.
    if (choice != kNoChoice) return choice;
  }
  // Reached only when the program is ending; open_comm_link then returns without scanning.
  return kExitChoice;
}

}  // namespace

// Clears the framer, the relay client, the owed answers and the relay server, so a new connection
// starts without state from the last one.
void reset_link_state() {
  reset_receive_framer();
  reset_relay_client();
  forget_owed_answers();
  set_relay_server_active(false);
}

void open_comm_link() {
  // Cleared first, so an earlier abort does not stop the new link.
  comm_aborted = kFalse;
  allow_feature_version_warning();
  // Relay mode is a non-empty remote_server_ip; neither it nor demo mode opens a serial line.
  if (demo_mode == kTrue || !remote_server_ip.empty()) {
    link_ready = kTrue;
    return;
  }
  if (comm_port().is_open() || open_main_port()) return;

  // Any choice other than Demo, including Exit from an ending loop, leads to termination below.
  if (ask_port_choice() == kDemoChoice) {
    demo_mode = kTrue;
    link_ready = kTrue;
    return;
  }
  // When the program is already ending, it stops quietly, with no scan or message.
  if (ui::program_ending()) return;
  scan_com_ports();
  ui::msg_box(kTerminationMessage);
  ui::end_program();
}

bool reopen_lost_comm_port() {
  // When the port was not lost, it only reports whether it is open and does not try again.
  if (!comm_port_lost()) return comm_port().is_open();
  return open_main_port();
}

std::string com_port_detail() {
  const SerialPort& port = comm_port();
  const std::string name = "COM" + std::to_string(com_port);
  const std::string device = serial_device_path(com_port);
  const std::string hint =
      "\nStart the console with ECU_" + name + "=<device> to use another device.";
  // An open port means the device was reached but nothing answered.
  if (port.is_open()) return "No reply came on " + name + " (" + device + ")." + hint;
  // The port's own error names the device it tried.
  const std::string& reason = port.last_error();
  // With an empty error the device path is shown instead.
  return name + " could not be opened: " + (reason.empty() ? device : reason) + "." + hint;
}

void scan_com_ports() {
  SerialPort& port = comm_port();
  // The scan opens each number on the one shared port object, and each one found present is closed
  // again at once.
  close_comm_port();
  std::string report;
  for (int number = 1; number <= kScannedPorts; ++number) {
    std::string line = "COM-" + two_digits(number);
    const bool present = port.open(number, nullptr);
    line += present ? " PRESENT" : " FAILED";
    if (present) port.close();
    report += line;
    // Each entry is one line such as "COM-03 PRESENT".
    report += "\n\r";
  }
  ui::msg_box(report);
}

void choose_com_port(int port_number) {
  // A number outside the menu's range is ignored entirely: nothing is saved or ticked.
  if (port_number < 1 || port_number > FrmEcuForm::kComPortItems) return;
  std::string error;
  std::string notice;
  const std::string message =
      ui::write_text_file_atomic(kPortFile, {std::to_string(port_number)}, &error, &notice)
          ? ui::written_notice(kPortFile, notice)
          : ui::with_notice(
                "The port choice could not be saved in " + std::string(kPortFile) + ": " + error,
                notice);
  // Only a non-empty message is shown.
  if (!message.empty()) ui::msg_box(message, ui::MsgButtons::ok, ui::MsgIcon::exclamation);
  auto& main_window = FrmEcu();
  // Exactly one item ends checked: choosing 3 ticks item 3 and clears every other.
  for (int n = 1; n <= FrmEcuForm::kComPortItems; ++n) {
    main_window.comm_port_item(n).set_checked(n == port_number);
  }
  // The open port stays in use; the new number applies when the port is next opened after
  // a restart of the program.
  if (!comm_port().is_open()) com_port = static_cast<Integer>(port_number);
}

}  // namespace ecu
