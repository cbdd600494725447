/*
 * Tests the ui text-file helpers against real files in a temporary folder made for each test:
 * TextFileReader reading lines, fields and numbers within its length and size limits,
 * TextFileWriter truncating, appending and reporting errors, grouped_count and SkippedLines
 * formatting, and the free functions write_text_file_atomic, copy_file, file_exists and
 * read_all_lines. Each test writes exact bytes with write_raw, runs the code under test, then
 * checks bytes with read_raw or test::folder_files, so line ends and high bytes are compared
 * exactly. SetUp makes the folder, and TearDown gives the owner full permissions back before
 * removing it, because one test makes the folder read-only.
 */
#include "ui/text_file.hpp"

#include "support/folder_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TextFileTest : public testing::Test {
 protected:
  // The folder name joins the test's name with this fixture object's address, so fixtures alive at
  // the same time get different folders; remove_all first clears a folder of the same name left by
  // a run that never reached TearDown.
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() / (std::string("ui_text_file_") + info->name() + "_" +
                                           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }

  void TearDown() override {
    std::error_code ignored;
    // A test may leave the folder without write permission, and then remove_all could not delete
    // its entries; both calls take an error_code, so a failed clean-up is ignored rather than
    // thrown out of TearDown.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(folder_, ignored);
  }

  [[nodiscard]] std::string path(const std::string& name) const {
    return (folder_ / name).string();
  }

  // Binary mode keeps CR and LF exactly as given, and trunc lets a loop reuse one file name, each
  // call replacing the previous content.
  static void write_raw(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  static std::string read_raw(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads every byte, CR included, so line ends written by the code under test can be compared
    // exactly.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Stops at the first nullopt, so afterwards the reader has been read to its end.
  static std::vector<std::string> lines_of(ui::TextFileReader& reader) {
    std::vector<std::string> lines;
    while (auto line = reader.read_line()) lines.push_back(*line);
    return lines;
  }

  fs::path folder_;
};

using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

// CR LF, LF and a lone CR each end a line. A final line end adds no empty line, and a file with no
// bytes gives no lines. In "a\r\r\nb" the first CR ends "a" and the CR LF then ends an empty line.
TEST_F(TextFileTest, ReadLineAcceptsEveryLineEnd) {
  struct Case {
    const char* bytes;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"last line without end", {"last line without end"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    write_raw(path("lines.txt"), c.bytes);
    ui::TextFileReader reader;
    ASSERT_TRUE(reader.open(path("lines.txt"))) << reader.error();
    EXPECT_EQ(lines_of(reader), c.expected) << "bytes: " << testing::PrintToString(c.bytes);
    // Reading past the end keeps returning nullopt rather than failing.
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(reader.read_line(), std::nullopt);
  }
}

// Each field with the line it began on: a line end inside quotes counts, CR LF once.
TEST_F(TextFileTest, ReadFieldSplitsAtCommasAndLineEnds) {
  write_raw(path("fields.csv"), "12, \"x,y\" ,abc  \r\n\"q\r\nr\"\nlast,,\rend");
  ui::TextFileReader reader(path("fields.csv"));
  const Lines expected = {"12", "x,y", "abc", "q\r\nr", "last", "", "", "end"};
  Lines fields;
  std::vector<std::uintmax_t> lines;
  while (auto field = reader.read_field()) {
    fields.push_back(*field);
    lines.push_back(reader.line_number());
  }
  EXPECT_EQ(fields, expected);
  EXPECT_EQ(lines, (std::vector<std::uintmax_t>{1, 1, 1, 2, 4, 4, 4, 5}));
  EXPECT_TRUE(reader.at_end());
}

TEST(SkippedLinesTest, NamesTheFirstTenAndCountsTheRest) {
  ui::SkippedLines skipped;
  EXPECT_TRUE(skipped.empty());
  for (std::uintmax_t line = 5; line <= 16; ++line) skipped.add("a.csv", line, "why");
  EXPECT_EQ(skipped.message("Skipped:"),
            "Skipped:\na.csv line 5: why\na.csv line 6: why\na.csv line 7: why\na.csv line 8: "
            "why\na.csv line 9: why\na.csv line 10: why\na.csv line 11: why\na.csv line 12: "
            "why\na.csv line 13: why\na.csv line 14: why\nand 2 more.");
}

TEST_F(TextFileTest, HeaderLinesThenNumberFieldsLikeALogReader) {
  // The file mixes three header lines read whole with number fields read afterwards from the same
  // reader.
  write_raw(path("log.csv"), "Time,RPM\r\nLOG_FILE V1.00.02\r\n\r\n1.50,2000\r\n-3,  4abc\r\n");
  ui::TextFileReader reader(path("log.csv"));
  EXPECT_EQ(reader.read_line(), "Time,RPM");
  EXPECT_EQ(reader.read_line(), "LOG_FILE V1.00.02");
  EXPECT_EQ(reader.read_line(), "");
  std::vector<double> numbers;
  while (!reader.at_end()) {
    const std::optional<double> number = reader.read_number_field();
    ASSERT_TRUE(number.has_value());
    numbers.push_back(*number);
  }
  // "  4abc" reads as 4: the leading spaces and the letters after the digits are passed over. The
  // CR LF after it ends the file, so at_end turns true straight after the fourth number.
  EXPECT_EQ(numbers, (std::vector<double>{1.5, 2000.0, -3.0, 4.0}));
  EXPECT_EQ(reader.read_number_field(), std::nullopt);
}

// A line or field keeps its first 64 kB and the rest is read past; a file over the size asked
// for is refused unread, and one that grows meanwhile is read no further than that size.
TEST_F(TextFileTest, KeepsTheStartOfALongLineOrFieldAndNoFileBeyondTheSizeAskedFor) {
  // 70000 bytes is over the 65536 kept, so the first line and the last field are both cut; cut()
  // reports only the latest read, as the short field "b" shows.
  write_raw(path("long.csv"), std::string(70000, 'a') + "\r\nb," + std::string(70000, 'c'));
  ui::TextFileReader reader(path("long.csv"));
  EXPECT_EQ(reader.read_line()->size(), 65536U);
  EXPECT_TRUE(reader.cut());
  EXPECT_EQ(reader.read_field(), "b");
  EXPECT_FALSE(reader.cut());
  EXPECT_EQ(reader.read_field()->size(), 65536U);
  EXPECT_TRUE(reader.cut());

  write_raw(path("port.cfg"), "10\r\n");
  // The size is checked before any byte is read: the 4-byte file is refused against a limit of 3,
  // and refused_size gives its real size.
  EXPECT_FALSE(reader.open(path("port.cfg"), 3));
  EXPECT_EQ(reader.refused_size(), 4U);
  EXPECT_EQ(reader.error(),
            path("port.cfg") + " is 4 bytes, over the 3 bytes such a file may have");
  ASSERT_TRUE(reader.open(path("port.cfg"), 4));
  // The file grows to 7 bytes after it was opened with a limit of 4, and only the first 4 bytes,
  // "10\r\n", are read.
  std::ofstream(path("port.cfg"), std::ios::app) << "2\r\n";
  EXPECT_EQ(lines_of(reader), Lines{"10"});
}

// The largest 64-bit count, 20 digits, gets six commas; grouping makes 65,537 plainly differ from
// 65,536.
TEST(SizeTextTest, GroupsEveryThreeDigitsSoThatOneByteOverReadsApart) {
  const std::pair<std::uintmax_t, const char*> cases[] = {
      {999, "999"}, {65537, "65,537"}, {18446744073709551615U, "18,446,744,073,709,551,615"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(ui::grouped_count(count), text);
}

// With no closing quote, the comma and the CR LF both stay inside the field up to the end of the
// file, and no empty field follows it.
TEST_F(TextFileTest, UnterminatedQuoteRunsToEndOfFile) {
  write_raw(path("quote.csv"), "\"open,field\r\nmore");
  ui::TextFileReader reader(path("quote.csv"));
  EXPECT_EQ(reader.read_field(), "open,field\r\nmore");
  EXPECT_EQ(reader.read_field(), std::nullopt);
}

TEST_F(TextFileTest, HighBytesRoundTripUnchanged) {
  // 0xB0 is a byte above 127; it must pass through the writer and the reader unchanged, and
  // write_line adds CR LF.
  const std::string header = "RPM,IGN\xB0,INJ%";
  ui::TextFileWriter writer;
  ASSERT_TRUE(writer.open(path("degree.csv"))) << writer.error();
  ASSERT_TRUE(writer.write_line(header));
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(read_raw(path("degree.csv")), header + "\r\n");
  ui::TextFileReader reader(path("degree.csv"));
  EXPECT_EQ(reader.read_line(), header);
}

// Truncate drops the older and longer content. write adds no line end, so write followed by
// write_line("") gives exactly "new\r\n".
TEST_F(TextFileTest, WriterTruncatesOrAppends) {
  write_raw(path("out.txt"), "old content\r\n");
  ui::TextFileWriter writer;
  ASSERT_TRUE(writer.open(path("out.txt"), ui::TextFileWriter::Mode::truncate));
  ASSERT_TRUE(writer.write("new"));
  ASSERT_TRUE(writer.write_line(""));
  ASSERT_TRUE(writer.close());
  EXPECT_EQ(read_raw(path("out.txt")), "new\r\n");

  // Append keeps the earlier "new\r\n" and adds after it.
  ASSERT_TRUE(writer.open(path("out.txt"), ui::TextFileWriter::Mode::append));
  ASSERT_TRUE(writer.write_line("more"));
  ASSERT_TRUE(writer.flush());
  // Flushed text is in the file while it is still open.
  EXPECT_EQ(read_raw(path("out.txt")), "new\r\nmore\r\n");
  ASSERT_TRUE(writer.close());
}

// Each failure returns false and leaves its text in error(); a failed open names the path it
// tried.
TEST_F(TextFileTest, WriterReportsFailuresInsteadOfThrowing) {
  ui::TextFileWriter writer;
  EXPECT_FALSE(writer.write_line("nothing open"));
  EXPECT_FALSE(writer.error().empty());

  const std::string missing_folder = path("no_such_folder/out.txt");
  EXPECT_FALSE(writer.open(missing_folder));
  EXPECT_NE(writer.error().find(missing_folder), std::string::npos) << writer.error();

  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
  ASSERT_TRUE(writer.open("/dev/full"));
  // Its result is not checked, because the buffered text may not reach the full device until
  // flush, and flush is what must fail.
  writer.write_line("a row that does not fit");
  EXPECT_FALSE(writer.flush());
  EXPECT_FALSE(writer.error().empty());
}

// A failed open leaves the reader at its end, so a read gives nullopt rather than stale data;
// opening a directory gives an error that mentions "folder".
TEST_F(TextFileTest, ReaderReportsMissingFileAndFolder) {
  ui::TextFileReader reader;
  EXPECT_FALSE(reader.open(path("missing.txt")));
  EXPECT_FALSE(reader.error().empty());
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(reader.read_line(), std::nullopt);
  EXPECT_FALSE(reader.open(folder_.string()));
  EXPECT_NE(reader.error().find("folder"), std::string::npos) << reader.error();
}

TEST_F(TextFileTest, AtomicWriteReplacesTargetWithCrLfLines) {
  write_raw(path("data.set"), "old\r\n");
  std::string error;
  // Each line, the empty one and the last included, ends in CR LF, and the old content is replaced
  // entirely.
  ASSERT_TRUE(ui::write_text_file_atomic(path("data.set"), {"SET_REV=1", "", "X\xB0"}, &error))
      << error;
  EXPECT_EQ(read_raw(path("data.set")), "SET_REV=1\r\n\r\nX\xB0\r\n");
  // folder_files lists the target alone, so the write leaves no other file in the folder.
  EXPECT_EQ(test::folder_files(folder_), (Files{{"data.set", "SET_REV=1\r\n\r\nX\xB0\r\n"}}));
}

// While test::NoFileContents is alive the write fails with the message checked below; the target
// keeps its old bytes and no other file appears.
TEST_F(TextFileTest, AtomicWriteKeepsOldContentWhenTheFileCannotBeWritten) {
  write_raw(path("port.cfg"), "3\r\n");
  std::string error;
  {
    const test::NoFileContents full;
    EXPECT_FALSE(ui::write_text_file_atomic(path("port.cfg"), {"4"}, &error));
  }
  EXPECT_EQ(error, "File too large (write)");
  EXPECT_EQ(test::folder_files(folder_), (Files{{"port.cfg", "3\r\n"}}));
}

TEST_F(TextFileTest, AtomicWriteKeepsOldContentInReadOnlyFolder) {
  write_raw(path("lambda.txt"), "0\r\n");
  // Only read and search permissions are left for the owner, so no new entry can be made in the
  // folder; TearDown restores them.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  {
    // Creating the probe succeeds only for a user whose writes ignore folder permissions, and the
    // test then has nothing to show.
    std::ofstream probe(path("probe"));
    if (probe.is_open()) GTEST_SKIP() << "folder permissions are not enforced for this user";
  }
  std::string error;
  EXPECT_FALSE(ui::write_text_file_atomic(path("lambda.txt"), {"2"}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(read_raw(path("lambda.txt")), "0\r\n");
}

// The missing folder is not created, and a target that is a directory stays as it is with nothing
// written beside it.
TEST_F(TextFileTest, AtomicWriteFailsCleanlyForMissingFolderOrFolderTarget) {
  std::string error;
  EXPECT_FALSE(ui::write_text_file_atomic(path("no_such_folder/x.txt"), {"1"}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(path("no_such_folder")));

  fs::create_directory(path("target_is_folder"));
  error.clear();
  EXPECT_FALSE(ui::write_text_file_atomic(path("target_is_folder"), {"1"}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(test::folder_files(folder_), (Files{{"target_is_folder", "<folder>"}}));

  // A null error pointer is allowed.
  EXPECT_FALSE(ui::write_text_file_atomic(path("no_such_folder/x.txt"), {"1"}, nullptr));
}

// file_exists is true only for a regular file, reached directly or through a symlink. A directory,
// a link to one, a dangling link, a path below a file, the empty string, a FIFO and a device are
// all false.
TEST_F(TextFileTest, FileExistsOnlyForRegularFilesLinksFollowed) {
  write_raw(path("debug.ini"), "");
  fs::create_directory(path("folder"));
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  fs::create_symlink(path("debug.ini"), path("link_to_file"));
  fs::create_symlink(path("folder"), path("link_to_folder"));
  fs::create_symlink(path("gone"), path("dangling"));

  EXPECT_TRUE(ui::file_exists(path("debug.ini")));
  EXPECT_TRUE(ui::file_exists(path("link_to_file")));
  EXPECT_FALSE(ui::file_exists(path("folder")));
  EXPECT_FALSE(ui::file_exists(path("link_to_folder")));
  EXPECT_FALSE(ui::file_exists(path("dangling")));
  EXPECT_FALSE(ui::file_exists(path("missing")));
  EXPECT_FALSE(ui::file_exists(path("debug.ini/below_a_file")));
  EXPECT_FALSE(ui::file_exists(""));
  // Reading a pipe or a device as a settings file would block or never end.
  EXPECT_FALSE(ui::file_exists(path("pipe")));
  EXPECT_FALSE(ui::file_exists("/dev/null"));
}

// Both the reader and read_all_lines refuse /dev/zero without reading it, and the reader's error
// says "not a regular file".
TEST_F(TextFileTest, ReaderRefusesWhatIsNotARegularFile) {
  ui::TextFileReader device;
  // A device that never ends would fill the memory line by line.
  ASSERT_FALSE(device.open("/dev/zero"));
  EXPECT_NE(device.error().find("not a regular file"), std::string::npos) << device.error();
  EXPECT_EQ(device.read_line(), std::nullopt);
  EXPECT_EQ(ui::read_all_lines("/dev/zero"), std::nullopt);

  // Opening a pipe that has no writer would wait for ever.
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  ui::TextFileReader pipe;
  // The test would hang here if open waited for a writer on the FIFO.
  EXPECT_FALSE(pipe.open(path("pipe")));
  EXPECT_NE(pipe.error().find("not a regular file"), std::string::npos) << pipe.error();
}

// The target starts longer than the source, so any leftover tail of the old content would show;
// the source has no final line end and keeps none.
TEST_F(TextFileTest, CopyFileReplacesTargetByteForByte) {
  const std::string bytes = "Time,MAP\r\n1.000,\xB0\r\nno end";
  write_raw(path("dyno_temp.csv"), bytes);
  write_raw(path("ref_dyno_temp.csv"), "older and longer reference content\r\n");
  std::string error;
  ASSERT_TRUE(ui::copy_file(path("dyno_temp.csv"), path("ref_dyno_temp.csv"), &error)) << error;
  EXPECT_EQ(test::folder_files(folder_),
            (Files{{"dyno_temp.csv", bytes}, {"ref_dyno_temp.csv", bytes}}));
}

// The error is the system's reason followed by "(read)". The target keeps its content whether the
// source is missing or is a directory.
TEST_F(TextFileTest, CopyFileFailureLeavesTargetAlone) {
  write_raw(path("target.csv"), "keep\r\n");
  std::string error;
  EXPECT_FALSE(ui::copy_file(path("missing.csv"), path("target.csv"), &error));
  EXPECT_EQ(error, "No such file or directory (read)");
  EXPECT_EQ(read_raw(path("target.csv")), "keep\r\n");

  error.clear();
  EXPECT_FALSE(ui::copy_file(folder_.string(), path("target.csv"), &error));
  EXPECT_EQ(error, "not a regular file (read)");
  EXPECT_EQ(test::folder_files(folder_), (Files{{"target.csv", "keep\r\n"}}));
}

TEST_F(TextFileTest, ReadAllLines) {
  // One file mixes CR LF, LF and no final line end; a missing file gives nullopt rather than an
  // empty list.
  write_raw(path("OEM.TXT"), "line one\r\nline two\nline three");
  EXPECT_EQ(ui::read_all_lines(path("OEM.TXT")), (Lines{"line one", "line two", "line three"}));
  EXPECT_EQ(ui::read_all_lines(path("missing.txt")), std::nullopt);
}

}  // namespace
