/*
 * Tests the console's start-up and the menus it prepares. Each test runs in its own temporary
 * folder holding the installation files (port.cfg, OEM.JPG, OEM.TXT), calls start() or
 * start_console() to run start-up, then checks three things: the shared state it resets or reads,
 * the windows it brands, and the message boxes the scripted presenter recorded. Tests with several
 * cases call TearDown and SetUp themselves before each case, so each case gets a fresh folder and
 * fresh state. Later tests click menu items to check how unit and port choices are saved at once,
 * and how a failed save is reported while the program keeps running.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "maps/frm_2d.hpp"
#include "model/shared_state.hpp"
#include "shell/frm_about.hpp"
#include "shell/frm_ecu.hpp"
#include "shell/frm_wait.hpp"
#include "shell/startup.hpp"
#include "support/console_test.hpp"
#include "support/folder_files.hpp"
#include "views/frm_dashboard.hpp"

namespace ecu {
namespace {

namespace fs = std::filesystem;

// Bytes written as OEM.JPG. Tests compare a loaded picture's bytes to this whole string to show
// which file content the windows got.
const std::string kJpegBytes = std::string("\xFF\xD8\xFF\xE0", 4) + "JFIF body";
// A number, then zeros to a settings file's bound of 65,536 bytes, and to one byte over it.
const std::string kNumberAtBound = "3" + std::string(65535, '\0');
// The at-bound value is 65,536 bytes and is read, so its leading 3 is taken. This one is 65,537
// bytes, and the port and lambda cases expect it refused with a message naming that size.
const std::string kNumberOverBound = kNumberAtBound + '\0';
// The About window's own text. It must stay when OEM.TXT is missing or too large to read.
constexpr const char* kAboutDesignText =
    "Quellar.EXE, Windows based monitor/programmer for crank triggered engine control.";

// Each test runs in a fresh working folder of its own, as the console reads and writes its
// settings by bare file name.
class StartupTest : public test::ConsoleTest {
 protected:
  // The folder comes from mkdtemp, which is unique for each run. The command line is cleared so a
  // previous case's "demo" cannot carry over.
  void SetUp() override {
    test::ConsoleTest::SetUp();
    previous_folder_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "ecu-shell-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside pattern's own buffer, hence data(). A null result stops
    // SetUp before the working folder is changed.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    fs::current_path(folder_);
    console_command_line.clear();
  }

  // The order matters. The folder's owner permissions are restored before remove_all, because a
  // folder left read-only by make_folder_unwritable would keep its entries. Removal errors are
  // ignored so cleanup cannot fail a test.
  void TearDown() override {
    no_file_contents_.reset();
    fs::current_path(previous_folder_);
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    console_command_line.clear();
    test::ConsoleTest::TearDown();
  }

  // Binary mode writes "\r\n" and NUL bytes exactly as given.
  static void write_file(const std::string& name, const std::string& content) {
    std::ofstream file(name, std::ios::binary);
    file << content;
  }

  // Reads the whole file as raw bytes. A missing file gives an empty string.
  static std::string read_file(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // The files a normal installation holds.
  static void lay_down_installation() {
    // Port 2. Tests that read com_port after start-up expect this value.
    write_file("port.cfg", "2\r\n");
    write_file("OEM.JPG", kJpegBytes);
    write_file("OEM.TXT", "Branding\r\n");
  }

  // Neither the owner nor anyone else can write files here (root included: no file may
  // hold a byte).
  void make_folder_unwritable() {
    // Read and execute stay, so files can still be read and listed. Only creating, replacing or
    // removing entries is taken away.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    // Held until TearDown, which drops it before anything else.
    no_file_contents_.emplace();
  }

  // Tests check start-up effects right after this call, so the FrmEcu() call here is what runs
  // start-up with this command line. The main window is left hidden.
  static FrmEcuForm& start(const std::string& command_line = "") {
    console_command_line = command_line;
    return FrmEcu();
  }

  // Indices of the ticked lambda items, from 0. After start-up or a click, the tests expect
  // exactly one.
  static std::vector<int> checked_lambda_items() {
    std::vector<int> checked;
    for (int k = 0; k < FrmEcuForm::kLambdaUnits; ++k) {
      if (FrmEcu().menuUnitsLambda[k].checked()) checked.push_back(k);
    }
    return checked;
  }

  // The texts of the message boxes shown so far, one a line.
  std::string shown_text() {
    // Each message text is followed by "\n". No messages give "", which matches the empty default
    // message of the case structs.
    std::string text;
    for (const ui::MessageBoxRequest& box : presenter().shown_messages) text += box.text + "\n";
    return text;
  }

  // Comm items are numbered from 1, unlike the lambda items. comm_port_item throws
  // std::out_of_range outside 1..kComPortItems.
  static std::vector<int> checked_comm_items() {
    std::vector<int> checked;
    for (int n = 1; n <= FrmEcuForm::kComPortItems; ++n) {
      if (FrmEcu().comm_port_item(n).checked()) checked.push_back(n);
    }
    return checked;
  }

 private:
  // The working folder to return to in TearDown.
  fs::path previous_folder_;
  // The temporary folder made for this test or case, removed in TearDown.
  fs::path folder_;
  // Set only by make_folder_unwritable.
  std::optional<test::NoFileContents> no_file_contents_;
};

// The shared values are set to non-defaults before start-up, so the checks show start-up resets
// them rather than finding them untouched.
TEST_F(StartupTest, SetsSharedDefaultsAndBrandsWindowsWithoutSendingAnything) {
  lay_down_installation();
  caption_suffix = " ->COM9";
  current_view = 3;
  rpm_full_scale = 8000.0F;

  FrmEcuForm& main_window = start();

  EXPECT_EQ(demo_mode, kFalse);
  EXPECT_EQ(current_view, 0);
  EXPECT_EQ(caption_suffix, "");
  EXPECT_FLOAT_EQ(afr_factor, 1.0F);
  EXPECT_FLOAT_EQ(rpm_full_scale, 10000.0F);
  EXPECT_FLOAT_EQ(map_sensor_gain, 115.0F);
  EXPECT_FLOAT_EQ(map_sensor_offset, 10.0F);
  EXPECT_EQ(master_mode, 0);
  // No debug.ini is laid down, so the caption has no Master Mode suffix.
  EXPECT_EQ(main_window.caption(), "ECU System Console");
  // Nothing has been sent, and the link is not ready.
  EXPECT_EQ(tx_byte_counts[0], 0);
  EXPECT_EQ(link_ready, kFalse);
  EXPECT_TRUE(presenter().shown_messages.empty());
  EXPECT_FALSE(program_ended());

  EXPECT_EQ(main_window.Picture1.picture_path(), "OEM.JPG");
  EXPECT_EQ(frm_dashboard().Picture1.picture_path(), "OEM.JPG");
  EXPECT_EQ(frm_about().Picture1.picture_path(), "OEM.JPG");
  EXPECT_EQ(frm_about().ECU_Rev.caption(), "V1.02.00 02/12/10");

  // The branded windows are loaded but only the program start shows anything.
  EXPECT_FALSE(main_window.visible());
  EXPECT_FALSE(frm_dashboard().visible());
  EXPECT_FALSE(frm_about().visible());
  EXPECT_FALSE(frm_2d().visible());

  // With no lambda.txt, start-up creates one with 0, so lambda unit 0 is ticked. Pressure unit 0
  // is the default.
  EXPECT_TRUE(main_window.menuUnitsPressure[0].checked());
  EXPECT_FALSE(main_window.menuUnitsPressure[1].checked());
  EXPECT_EQ(checked_lambda_items(), std::vector<int>{0});
  // The remote-setup client starts out as not running: only its start item can be used.
  EXPECT_FALSE(main_window.menu_remote_setup_halt_client.enabled());
  EXPECT_TRUE(main_window.menu_remote_setup_start_client.enabled());
}

// Covers indices 0 to 8 of each of the three control arrays.
TEST_F(StartupTest, MarksAdditionalMappingFieldsEmptyAndYellow) {
  lay_down_installation();
  start();
  for (int i = 0; i <= 8; ++i) {
    for (ui::ControlArray<ui::TextBox>* fields :
         {&frm_2d().clt_map, &frm_2d().mat_data, &frm_2d().Pressure_Gain}) {
      // Names the failing field and its index in the test output.
      SCOPED_TRACE((*fields)[i].name() + "(" + std::to_string(i) + ")");
      EXPECT_EQ((*fields)[i].text(), "");
      EXPECT_EQ((*fields)[i].back_colour(), ui::qb_color(14));
    }
  }
}

// start_console, unlike start(), shows and activates the main window and starts both timers with
// the intervals checked here.
TEST_F(StartupTest, StartConsoleShowsTheLoadedMainWindow) {
  lay_down_installation();
  start_console("");
  ASSERT_TRUE(FrmEcu.loaded());
  EXPECT_TRUE(FrmEcu().visible());
  EXPECT_EQ(ui::forms().active(), &FrmEcu());
  EXPECT_EQ(FrmEcu().Timer1.interval(), 50);
  EXPECT_EQ(FrmEcu().Timer3.interval(), 1000);
  EXPECT_TRUE(FrmEcu().Timer1.enabled());
  EXPECT_TRUE(FrmEcu().Timer3.enabled());
}

// A nullopt content means no port.cfg is written. The default empty message means no box is
// expected.
struct PortCase {
  const char* label;
  std::optional<std::string> content;  // nullopt: no port.cfg at all
  Integer com_port;
  std::vector<int> checked;
  const char* message = "";
};

// Any number read is kept as com_port, even 0 or 11, which have no item to tick. Anything
// unreadable, empty, too large, or over the size bound falls back to 1. The trailing NULs of the
// at-bound value do not stop its leading 3 from being read.
TEST_F(StartupTest, PortSettingTicksItsCommItemAndFallsBackToComOne) {
  const std::vector<PortCase> cases = {
      {"port 4 with CR LF", "4\r\n", 4, {4}},
      {"port 10", "10", 10, {10}},
      {"port 11 is kept but ticks nothing", "11\r\n", 11, {}},
      {"port 0 is kept but ticks nothing", "0", 0, {}},
      {"missing file", std::nullopt, 1, {1}},
      {"empty file", "", 1, {1}},
      {"no number in the file", "COM3\r\n", 1, {1}},
      {"too large for a port number", "99999999", 1, {1}},
      {"at its bound", kNumberAtBound, 3, {3}},
      {"a byte over its bound",
       kNumberOverBound,
       1,
       {1},
       "port.cfg is 65,537 bytes, over the 65,536 bytes a port setting file may have, so it was "
       "not read: COM1 is used until a port is chosen in the Comm menu.\n"},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.label);
    // TearDown then SetUp give this case a new folder and fresh state. The fixture runs its own
    // TearDown once more after the last case.
    TearDown();
    SetUp();
    write_file("OEM.JPG", kJpegBytes);
    write_file("OEM.TXT", "x\r\n");
    // port.cfg is written only when the case has content, so the missing-file case really has
    // none.
    if (c.content) write_file("port.cfg", *c.content);

    start();

    EXPECT_EQ(com_port, c.com_port);
    EXPECT_EQ(checked_comm_items(), c.checked);
    EXPECT_FALSE(program_ended());
    EXPECT_EQ(shown_text(), c.message);
    // The start-up goes on to its last step.
    EXPECT_TRUE(fs::exists("lambda.txt"));
  }
}

// Only the marker's presence counts: an empty file is enough.
TEST_F(StartupTest, MasterModeMarkerSelectsMasterModeTitle) {
  lay_down_installation();
  write_file("debug.ini", "");
  FrmEcuForm& main_window = start();
  EXPECT_EQ(master_mode, 1);
  EXPECT_EQ(main_window.caption(), "ECU System Console [Master Mode]");
}

// Only a file named debug.ini selects master mode. A directory with that name does not.
TEST_F(StartupTest, FolderNamedLikeTheMarkerIsNoMasterMode) {
  lay_down_installation();
  fs::create_directory("debug.ini");
  FrmEcuForm& main_window = start();
  EXPECT_EQ(master_mode, 0);
  EXPECT_EQ(main_window.caption(), "ECU System Console");
}

// Lines split at CRLF or at a bare LF. Each line, the last one too even without a newline, is
// followed by a lone "\r".
TEST_F(StartupTest, OemTextLinesAreJoinedWithCarriageReturnsOnly) {
  lay_down_installation();
  write_file("OEM.TXT", "First line\r\nSecond line\nThird line");
  start();
  EXPECT_EQ(frm_about().oemtext.caption(), "First line\rSecond line\rThird line\r");
}

// A missing OEM.TXT brings no message. The designed text stays, and the revision caption is still
// set.
TEST_F(StartupTest, MissingOemTextKeepsTheDesignedAboutText) {
  lay_down_installation();
  fs::remove("OEM.TXT");
  start();
  EXPECT_EQ(frm_about().oemtext.caption(), kAboutDesignText);
  EXPECT_FALSE(program_ended());
  EXPECT_EQ(frm_about().ECU_Rev.caption(), "V1.02.00 02/12/10");
}

// After start-up, OEM.TXT is changed and OEM.JPG removed, and both windows are unloaded. The
// reloaded windows must still show "Branding\r" and the original picture bytes, which can only
// come from what start-up read.
TEST_F(StartupTest, AboutAndDashboardCreatedAgainShowWhatStartUpReadForThem) {
  lay_down_installation();
  start();
  // The files change after start-up; start-up read them, and what it read stands.
  write_file("OEM.TXT", "Changed\r\n");
  fs::remove("OEM.JPG");
  frm_about().press_escape();
  frm_dashboard().request_close();
  // Escape on About and a close request on the dashboard unload them. Otherwise the next
  // frm_about() call would not load the window again.
  ASSERT_FALSE(frm_about.loaded());
  ASSERT_FALSE(frm_dashboard.loaded());

  EXPECT_EQ(frm_about().oemtext.caption(), "Branding\r");
  EXPECT_EQ(frm_about().ECU_Rev.caption(), "V1.02.00 02/12/10");
  EXPECT_EQ(frm_about().Picture1.picture().bytes(), kJpegBytes);
  EXPECT_EQ(frm_dashboard().Picture1.picture().bytes(), kJpegBytes);
}

TEST_F(StartupTest, MissingOrBrokenPictureShowsNothingAndStartupGoesOn) {
  // Runs twice: once with OEM.JPG missing, once with text in place of a picture. The picture path
  // stays empty in every window, and the rest of start-up still runs.
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "not a picture" : "missing");
    TearDown();
    SetUp();
    lay_down_installation();
    fs::remove("OEM.JPG");
    if (present) write_file("OEM.JPG", "this is text, not a picture");

    FrmEcuForm& main_window = start();

    EXPECT_EQ(main_window.Picture1.picture_path(), "");
    EXPECT_EQ(frm_dashboard().Picture1.picture_path(), "");
    EXPECT_EQ(frm_about().Picture1.picture_path(), "");
    EXPECT_EQ(frm_about().oemtext.caption(), "Branding\r");
    EXPECT_FLOAT_EQ(map_sensor_gain, 115.0F);
    EXPECT_FALSE(program_ended());
  }
}

// What this thread has had read from files since it began, as the system counts it.
std::int64_t bytes_read_by_this_thread() {
  std::ifstream counts("/proc/thread-self/io");
  std::string key;
  std::int64_t value = 0;
  // Reads a key and a number at a time. The loop stops at the first pair that fails to parse.
  while (counts >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// A 100 MB OEM.JPG (sparse) of zeros, or with a JPEG's first bytes but a size no picture has,
// and a 1 MB one of a size a picture may have that begins as text: start-up reads no more
// than its first bytes and goes on without a picture. An OEM.TXT of 100 MB is not read at
// all, and named.
TEST_F(StartupTest, HugeBrandingFileIsReadNoFurtherThanItsFirstBytes) {
  // The file to enlarge, the bytes it begins with, its final size, and the About text and message
  // expected.
  struct Case {
    std::string file;
    std::string head;
    std::uintmax_t size;
    const char* about_text;
    const char* message;
  };
  // The first three enlarge OEM.JPG, so no picture is shown. The last enlarges OEM.TXT past its
  // 1,048,576-byte bound, so the text is refused with a message while the picture stays.
  const Case cases[] = {
      {"OEM.JPG", "", 100'000'000, "Branding\r", ""},
      {"OEM.JPG", std::string("\xFF\xD8\xFF\xE0", 4), 100'000'000, "Branding\r", ""},
      {"OEM.JPG", "this is text, not a picture", 1'000'000, "Branding\r", ""},
      {"OEM.TXT", "Text\r\n", 100'000'000, kAboutDesignText,
       "OEM.TXT is 100,000,000 bytes, over the 1,048,576 bytes an about text file may have, so "
       "it was not read: the About window shows its own text.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " beginning '" + c.head + "', " + std::to_string(c.size) + " bytes");
    // Only an enlarged OEM.TXT leaves the picture in place.
    const std::string picture = c.file == "OEM.JPG" ? "" : "OEM.JPG";
    TearDown();
    SetUp();
    lay_down_installation();
    write_file(c.file, c.head);
    // resize_file pads the file with zeros to its size. The tests need not write 100 MB, and the
    // file is sparse where the file system allows.
    fs::resize_file(c.file, c.size);
    // Sampled after the files are written, so only start-up's reads are counted.
    const std::int64_t before = bytes_read_by_this_thread();
    ASSERT_GE(before, 0) << "the system counts no thread's reads";

    FrmEcuForm& main_window = start();

    // Its files' few bytes and one buffer of the picture's; a whole read is 100 MB.
    EXPECT_LT(bytes_read_by_this_thread() - before, 65'536);
    EXPECT_EQ(main_window.Picture1.picture_path(), picture);
    EXPECT_EQ(frm_about().Picture1.picture_path(), picture);
    EXPECT_EQ(frm_about().oemtext.caption(), c.about_text);
    EXPECT_EQ(shown_text(), c.message);
    EXPECT_FALSE(program_ended());
    EXPECT_TRUE(fs::exists("lambda.txt")) << "start-up runs to its end";
  }
}

// Only the exact text "demo" selects demo mode. Another case, a space on either side, or an empty
// command line does not.
TEST_F(StartupTest, DemoSwitchMustMatchExactly) {
  struct DemoCase {
    const char* command_line;
    bool demo;
  };
  for (const DemoCase& c :
       {DemoCase{"demo", true}, DemoCase{"Demo", false}, DemoCase{"demo ", false},
        DemoCase{" demo", false}, DemoCase{"DEMO", false}, DemoCase{"", false}}) {
    SCOPED_TRACE(std::string("command line '") + c.command_line + "'");
    TearDown();
    SetUp();
    lay_down_installation();

    start(c.command_line);

    EXPECT_EQ(demo_mode, c.demo ? kTrue : kFalse);
    if (c.demo) {
      // Demo mode shows exactly one box, with an OK button, under the console's title.
      ASSERT_EQ(presenter().shown_messages.size(), 1U);
      const ui::MessageBoxRequest& box = presenter().shown_messages[0];
      EXPECT_EQ(box.text, "Demo Mode has been selected, Communicatons will not be performed.");
      EXPECT_EQ(box.title, "ECU System Console");
      EXPECT_EQ(box.buttons, ui::MsgButtons::ok);
    } else {
      EXPECT_TRUE(presenter().shown_messages.empty());
    }
    // The link is not ready after start-up, whether in demo mode or not.
    EXPECT_EQ(link_ready, kFalse);
  }
}

// Notes what start-up had done by the time the demo message came up.
class StartupProbePresenter final : public ui::ScriptedPresenter {
 public:
  ui::MsgResult message_box(const ui::MessageBoxRequest& request) override {
    com_port_seen = com_port;
    rpm_full_scale_seen = rpm_full_scale;
    about_loaded_seen = frm_about.loaded();
    lambda_file_seen = fs::exists("lambda.txt");
    return ScriptedPresenter::message_box(request);
  }
  // Each starts out opposite to what the test expects, so a box that never came would fail the
  // checks.
  Integer com_port_seen = -1;
  Single rpm_full_scale_seen = -1.0F;
  bool about_loaded_seen = true;
  bool lambda_file_seen = true;
};

TEST_F(StartupTest, DemoMessageComesAfterTheDefaultsAndBeforeAnyFileIsRead) {
  lay_down_installation();
  rpm_full_scale = 8000.0F;
  auto probe = std::make_shared<StartupProbePresenter>();
  // The test's presenter becomes the probe, so shown_messages is read from the probe.
  ui::install_presenter(probe);

  start("demo");

  ASSERT_EQ(probe->shown_messages.size(), 1U);
  EXPECT_FLOAT_EQ(probe->rpm_full_scale_seen, 10000.0F) << "the defaults come first";
  EXPECT_EQ(probe->com_port_seen, 0) << "port.cfg not read yet";
  EXPECT_FALSE(probe->about_loaded_seen) << "no window branded yet";
  EXPECT_FALSE(probe->lambda_file_seen) << "lambda.txt not created yet";
  EXPECT_EQ(com_port, 2);
  EXPECT_TRUE(fs::exists("lambda.txt"));
}

// A nullopt content means no lambda.txt. content_after is the file's bytes after start-up, and
// message is the text of any box shown.
struct LambdaCase {
  const char* label;
  std::optional<std::string> content;  // nullopt: no lambda.txt
  Single factor;
  int checked;
  std::string content_after;
  const char* message = "";
};

// A valid entry is a number at the start of the file that rounds, with halves to even, to an index
// of an existing unit. For example, 4.5 rounds to 4 (6.4), 2.5 rounds to 2 (9.0), and 4.6 rounds
// to 5, which is past the last unit, so the default 1.0 stays. The file is written only when it is
// missing.
TEST_F(StartupTest, LambdaUnitIsRestoredOnlyFromAValidEntryAndNeverRewritten) {
  const std::vector<LambdaCase> cases = {
      {"missing file is created with 0", std::nullopt, 1.0F, 0, "0\r\n"},
      {"E85", "3", 9.765F, 3, "3"},
      {"gasoline with CR LF", "1\r\n", 14.7F, 1, "1\r\n"},
      {"above the last unit", "7", 1.0F, 0, "7"},
      {"negative", "-1", 1.0F, 0, "-1"},
      {"empty file", "", 1.0F, 0, ""},
      {"rounds to 5", "4.6", 1.0F, 0, "4.6"},
      {"not a number", "abc", 1.0F, 0, "abc"},
      {"half rounds to even 4", "4.5", 6.4F, 4, "4.5"},
      {"half rounds to even 2", "2.5", 9.0F, 2, "2.5"},
      {"leading number", "2 units", 9.0F, 2, "2 units"},
      {"at its bound", kNumberAtBound, 9.765F, 3, kNumberAtBound},
      {"a byte over its bound", kNumberOverBound, 1.0F, 0, kNumberOverBound,
       "lambda.txt is 65,537 bytes, over the 65,536 bytes a units setting file may have, so it "
       "was not read: the lambda unit is 1.0 until one is chosen in the Units menu.\n"},
  };
  for (const LambdaCase& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    lay_down_installation();
    if (c.content) write_file("lambda.txt", *c.content);

    start();

    EXPECT_FLOAT_EQ(afr_factor, c.factor);
    EXPECT_EQ(checked_lambda_items(), std::vector<int>{c.checked});
    // An existing file is left byte for byte as it was, even when its entry was rejected.
    EXPECT_EQ(read_file("lambda.txt"), c.content_after);
    EXPECT_EQ(shown_text(), c.message);
  }
}

// Each caption's & marks its access key. Clicking an item sets its factor and moves the tick to it
// alone.
TEST_F(StartupTest, EachLambdaUnitHasItsCaptionAndFactor) {
  struct UnitRow {
    const char* caption;
    Single factor;
  };
  const UnitRow rows[] = {
      {"Lamba is &1.0", 1.0F},
      {"Lambda is 1&4.7 (Gasoline)", 14.7F},
      {"Lambda is 9.&0 (Ethanol)", 9.0F},
      {"Lambda is 9.&765 (E85)", 9.765F},
      {"Lambda is 6.&4 (Methanol)", 6.4F},
  };
  lay_down_installation();
  FrmEcuForm& main_window = start();
  for (int k = 0; k < FrmEcuForm::kLambdaUnits; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(main_window.menuUnitsLambda[k].caption(), rows[k].caption);
    main_window.menuUnitsLambda[k].click();
    EXPECT_FLOAT_EQ(afr_factor, rows[k].factor);
    EXPECT_EQ(checked_lambda_items(), std::vector<int>{k});
  }
}

// Each click writes the chosen index followed by CRLF. A click on the already-ticked item writes
// it again and leaves the tick where it is.
TEST_F(StartupTest, EveryUnitChoiceOfTheUserIsWrittenAtOnce) {
  lay_down_installation();
  FrmEcuForm& main_window = start();
  ASSERT_EQ(read_file("lambda.txt"), "0\r\n");

  main_window.menuUnitsLambda[1].click();
  EXPECT_FLOAT_EQ(afr_factor, 14.7F);
  EXPECT_EQ(read_file("lambda.txt"), "1\r\n");

  main_window.menuUnitsLambda[4].click();
  EXPECT_EQ(read_file("lambda.txt"), "4\r\n");

  main_window.menuUnitsLambda[4].click();
  EXPECT_EQ(read_file("lambda.txt"), "4\r\n");
  EXPECT_EQ(checked_lambda_items(), std::vector<int>{4});
}

// folder_files lists every file in the folder. The save passes only if it leaves no file of its
// own behind and does not touch the user's lambda.txt.tmp.
TEST_F(StartupTest, ChoiceAfterRestoredUnitReplacesTheFile) {
  lay_down_installation();
  write_file("lambda.txt", "3");
  write_file("lambda.txt.tmp", "the user's own");
  FrmEcuForm& main_window = start();
  main_window.menuUnitsLambda[2].click();
  EXPECT_EQ(read_file("lambda.txt"), "2\r\n");
  EXPECT_FLOAT_EQ(afr_factor, 9.0F);
  EXPECT_EQ(test::folder_files(), (std::map<std::string, std::string>{
                                      {"OEM.JPG", kJpegBytes},
                                      {"OEM.TXT", "Branding\r\n"},
                                      {"lambda.txt", "2\r\n"},
                                      {"lambda.txt.tmp", "the user's own"},
                                      {"port.cfg", "2\r\n"},
                                  }));
}

// A lambda.txt that leads to a pipe (in the test's folder; a device alike) is neither written
// into nor replaced, at start-up or by a choice, and the choice says why.
TEST_F(StartupTest, UnitFileThatIsNoRegularFileStaysAsItIs) {
  lay_down_installation();
  // The pipe gets owner read and write permission. lambda.txt is a symlink pointing to it.
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  fs::create_symlink("pipe", "lambda.txt");
  FrmEcuForm& main_window = start();
  // The click still applies the factor, and leaves both the link and the pipe in place. The one
  // box expected is the click's own, since start-up shows none for this file.
  main_window.menuUnitsLambda[1].click();
  EXPECT_FLOAT_EQ(afr_factor, 14.7F);
  EXPECT_TRUE(fs::is_fifo(fs::status("lambda.txt")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status("lambda.txt")));
  ASSERT_EQ(presenter().shown_messages.size(), 1U);
  EXPECT_EQ(presenter().shown_messages[0].text,
            "The units choice could not be saved in lambda.txt (it leads to pipe, which is not a "
            "regular file). It applies until the console is closed.");
}

// With the folder unwritable, the missing lambda.txt cannot be created. Start-up still shows no
// box, and uses unit 0 with factor 1.0.
TEST_F(StartupTest, UnwritableFolderStartsNormallyWithoutUnitFile) {
  lay_down_installation();
  make_folder_unwritable();

  start();

  EXPECT_FALSE(program_ended());
  EXPECT_TRUE(presenter().shown_messages.empty());
  EXPECT_FLOAT_EQ(afr_factor, 1.0F);
  EXPECT_EQ(checked_lambda_items(), std::vector<int>{0});
  EXPECT_FALSE(fs::exists("lambda.txt"));
}

// Each choice takes effect for this run even though neither file can be written. There is one box
// for each failed save, in click order.
TEST_F(StartupTest, UnitAndPortChoicesInUnwritableFolderApplyForThisRunAndSaySoOnce) {
  lay_down_installation();
  write_file("lambda.txt", "1");
  make_folder_unwritable();
  FrmEcuForm& main_window = start();
  ASSERT_FLOAT_EQ(afr_factor, 14.7F);

  main_window.menuUnitsLambda[2].click();
  main_window.comm_port_item(4).click();

  EXPECT_FALSE(program_ended());
  EXPECT_FLOAT_EQ(afr_factor, 9.0F);
  EXPECT_EQ(checked_lambda_items(), std::vector<int>{2});
  EXPECT_EQ(read_file("lambda.txt"), "1");
  EXPECT_EQ(read_file("port.cfg"), "2\r\n");
  ASSERT_EQ(presenter().shown_messages.size(), 2U);
  // Each message names its file once.
  const std::string files[] = {"lambda.txt", "port.cfg"};
  for (std::size_t k = 0; k < 2; ++k) {
    const std::string& text = presenter().shown_messages[k].text;
    // The first and last occurrences match, so the file name appears exactly once in the box.
    EXPECT_NE(text.find(files[k]), std::string::npos) << text;
    EXPECT_EQ(text.find(files[k]), text.rfind(files[k])) << text;
    EXPECT_EQ(presenter().shown_messages[k].title, "ECU System Console");
  }
}

// A settings save, start-up's too, names a file of its temporary naming that nothing proves
// the console's, after "<file> is written." or its failure's message.
TEST_F(StartupTest, ASettingsSaveNamesTheFilesOfItsNamingThatItLeaves) {
  // file is the settings file saved. choose makes the user's choice, and folder_writable makes the
  // fourth case fail its save.
  const struct {
    const char* file;
    void (*choose)(FrmEcuForm&);  // nullptr: start-up makes the file
    bool folder_writable;
    const char* said;
  } cases[] = {
      {"lambda.txt", nullptr, true, "lambda.txt is written."},
      {"lambda.txt", [](FrmEcuForm& w) { w.menuUnitsLambda[2].click(); }, true,
       "lambda.txt is written."},
      {"port.cfg", [](FrmEcuForm& w) { w.comm_port_item(4).click(); }, true,
       "port.cfg is written."},
      {"lambda.txt", [](FrmEcuForm& w) { w.menuUnitsLambda[2].click(); }, false,
       "The units choice could not be saved in lambda.txt (File too large (write)). It applies "
       "until the console is closed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    TearDown();
    SetUp();
    lay_down_installation();
    // lambda.txt is written only when a choice follows. Without it, start-up finds the file
    // missing and creates it, which is the save under test.
    if (c.choose != nullptr) write_file("lambda.txt", "1");
    // A file named in the save's temporary-file pattern that the console did not make. The save
    // must leave it and name it.
    write_file(std::string(c.file) + ".0123456789ab.tmp", "the user's own");
    if (!c.folder_writable) make_folder_unwritable();
    FrmEcuForm& main_window = start();
    if (c.choose != nullptr) c.choose(main_window);
    // Exactly one box: the save's result followed by the note about the leftover file.
    EXPECT_EQ(presenter().shown_messages.size(), 1U);
    EXPECT_EQ(presenter().shown_messages.back().text,
              std::string(c.said) + "\nLeft as it is, as nothing shows that the console made it: " +
                  c.file + ".0123456789ab.tmp. A save that was cut short leaves such a file; " +
                  "remove it if it is not yours.");
  }
}

// The pressure items move only their own tick. lambda.txt and the factors stay as they were.
TEST_F(StartupTest, PressureUnitMovesTheTickAndChangesNothingElse) {
  lay_down_installation();
  write_file("lambda.txt", "1");
  FrmEcuForm& main_window = start();

  main_window.menuUnitsPressure[1].click();
  EXPECT_FALSE(main_window.menuUnitsPressure[0].checked());
  EXPECT_TRUE(main_window.menuUnitsPressure[1].checked());
  EXPECT_FLOAT_EQ(afr_factor, 14.7F);
  EXPECT_FLOAT_EQ(map_sensor_gain, 115.0F);
  EXPECT_EQ(read_file("lambda.txt"), "1");

  main_window.menuUnitsPressure[0].click();
  EXPECT_TRUE(main_window.menuUnitsPressure[0].checked());
  EXPECT_FALSE(main_window.menuUnitsPressure[1].checked());
}

// Items are named menu_comm_n and captioned "&n", except 10, which is "1&0". Each hangs under
// menu_comm. Numbers outside the range throw.
TEST_F(StartupTest, CommItemsAreCaptionedWithTheirNumber) {
  lay_down_installation();
  FrmEcuForm& main_window = start();
  for (int n = 1; n <= FrmEcuForm::kComPortItems; ++n) {
    SCOPED_TRACE(n);
    ui::MenuItem& item = main_window.comm_port_item(n);
    EXPECT_EQ(item.name(), "menu_comm_" + std::to_string(n));
    EXPECT_EQ(item.caption(), n == 10 ? std::string("1&0") : "&" + std::to_string(n));
    EXPECT_EQ(item.parent(), &main_window.menu_comm);
  }
  EXPECT_THROW(main_window.comm_port_item(0), std::out_of_range);
  EXPECT_THROW(main_window.comm_port_item(11), std::out_of_range);
}

// The File menu item and the exit button ask the same question. A yes answer runs the shutdown
// steps, ends the program and unloads the main window.
TEST_F(StartupTest, QuitAsksAndEndsTheProgramThroughTheShutdownPath) {
  struct QuitCase {
    const char* label;
    void (*trigger)(FrmEcuForm&);
  };
  const QuitCase cases[] = {
      {"File menu", [](FrmEcuForm& form) { form.menu_file_exit.click(); }},
      {"exit button", [](FrmEcuForm& form) { form.Command3d5.click(); }},
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    lay_down_installation();
    bool port_closed = false;
    // The flag shows that the registered shutdown steps ran on quit.
    ui::add_shutdown_step([&port_closed] { port_closed = true; });
    start_console("");
    // Queues the yes answer before the question is asked.
    presenter().answer_next(ui::MsgResult::yes);

    c.trigger(FrmEcu());

    ASSERT_EQ(presenter().shown_messages.size(), 1U);
    const ui::MessageBoxRequest& box = presenter().shown_messages[0];
    EXPECT_EQ(box.text, "Are you sure you want to quit?");
    EXPECT_EQ(box.title, "ECU");
    EXPECT_EQ(box.buttons, ui::MsgButtons::yes_no);
    EXPECT_EQ(box.icon, ui::MsgIcon::exclamation);
    EXPECT_EQ(box.default_button, 1);
    EXPECT_TRUE(program_ended());
    EXPECT_TRUE(port_closed);
    EXPECT_FALSE(FrmEcu.loaded());
  }
}

// A no answer leaves the main window loaded and visible, and the program running.
TEST_F(StartupTest, QuitAnsweredNoChangesNothing) {
  lay_down_installation();
  start_console("");
  presenter().answer_next(ui::MsgResult::no);
  FrmEcu().menu_file_exit.click();
  EXPECT_EQ(presenter().shown_messages.size(), 1U);
  EXPECT_FALSE(program_ended());
  ASSERT_TRUE(FrmEcu.loaded());
  EXPECT_TRUE(FrmEcu().visible());
}

// Closing the main window ends the program without asking first.
TEST_F(StartupTest, ClosingTheMainWindowEndsTheProgram) {
  lay_down_installation();
  start_console("");
  FrmEcu().request_close();
  EXPECT_TRUE(program_ended());
  EXPECT_FALSE(FrmEcu.loaded());
  EXPECT_TRUE(presenter().shown_messages.empty());
}

// Only the first show clears config_requested. A later show, after another form was active, leaves
// it set.
TEST_F(StartupTest, OnlyTheFirstActivationClearsTheStatusRequestMark) {
  lay_down_installation();
  FrmEcuForm& main_window = start();
  main_window.config_requested = kTrue;
  main_window.show();
  EXPECT_EQ(main_window.config_requested, kFalse);

  main_window.config_requested = kTrue;
  main_window.hide();
  // Moves activation to another form, so the next show is a fresh activation that is not the
  // first.
  frm_wait().show();
  main_window.show();
  EXPECT_EQ(main_window.config_requested, kTrue);
}

}  // namespace
}  // namespace ecu
