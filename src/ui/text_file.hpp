#pragma once
// Text files as the console writes and reads them: single-byte text kept byte for byte
// (never decoded, so the degree sign stays the byte 0xB0), lines written with CR LF, and
// every failure reported as a result with an error text, never thrown.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// What a reader keeps of a line or a field: far longer than any line of the console's files
// (a data log row is some 200 characters), so that a file of one endless line costs no more.
inline constexpr std::size_t kLongestTextLine = std::size_t{64} * 1024;
// No bound on a file's size.
inline constexpr std::uintmax_t kAnyFileSize = std::numeric_limits<std::uintmax_t>::max();

// Sequential input. Lines may end in CR LF, LF or a lone CR; a last line without a line
// end is still a line. Lines and comma-delimited fields may be read from the same file.
class TextFileReader {
 public:
  TextFileReader() = default;
  explicit TextFileReader(const std::string& path) { open(path); }

  // Opens a regular file for reading; false with error() set when it cannot (a folder, a
  // pipe or a device is refused). A file of more than `largest` bytes is refused unread
  // (refused_size() gives its size), so that a file over its bound costs nothing; should
  // the file grow while it is read, reading ends after `largest` bytes.
  bool open(const std::string& path, std::uintmax_t largest = kAnyFileSize);
  void close();
  [[nodiscard]] bool is_open() const { return stream_.is_open(); }
  [[nodiscard]] const std::string& error() const { return error_; }
  // The size of the file the last open refused as too large; 0 when it refused none.
  [[nodiscard]] std::uintmax_t refused_size() const { return refused_size_; }

  // A line or field longer than this keeps its first characters only: the rest of it is
  // read past, and cut() says so until the next line or field is read.
  void set_longest_line(std::size_t characters) { longest_line_ = characters; }
  [[nodiscard]] bool cut() const { return cut_; }
  // The line (from 1) the last line or field read began on, for messages that name it.
  [[nodiscard]] std::uintmax_t line_number() const { return item_line_; }

  // True once every byte has been read (or when no file is open).
  [[nodiscard]] bool at_end();

  // The next line without its line end; nullopt at the end of the file.
  std::optional<std::string> read_line();

  // The next comma-delimited field: leading blanks skipped, the field ends at a comma or
  // the line end (which are consumed), trailing blanks of an unquoted field dropped. A field
  // in double quotes may hold commas; the quotes are removed and anything between the
  // closing quote and the delimiter is dropped. nullopt at the end of the file.
  std::optional<std::string> read_field();
  // The next field read as its leading number (0 when it holds none).
  std::optional<double> read_number_field();
  // How the last field read ended: at a comma, at a line end (consumed), or at the end of
  // the file with no line end after it; so that a reader can take a record a line at a time.
  enum class FieldEnd { comma, line_end, file_end };
  [[nodiscard]] FieldEnd field_end() const { return field_end_; }

 private:
  int peek();
  int next();
  // Consumes a line end at the current position, if there is one.
  void skip_line_end();
  // Appends the character while the text is shorter than the longest line kept.
  void keep(std::string& text, int c);

  std::ifstream stream_;
  std::string error_;
  std::uintmax_t refused_size_ = 0;
  std::uintmax_t bytes_left_ = kAnyFileSize;
  std::size_t longest_line_ = kLongestTextLine;
  bool cut_ = false;
  std::uintmax_t lines_ended_ = 0;
  std::uintmax_t item_line_ = 0;
  FieldEnd field_end_ = FieldEnd::file_end;
};

// The lines a reader could not take, for one message once the file is read: the first few
// named with their file, line and reason, the others counted, so that a file of nothing but
// such lines costs no more than a few.
class SkippedLines {
 public:
  void add(std::string_view path, std::uintmax_t line, std::string_view reason);
  [[nodiscard]] bool empty() const { return count_ == 0; }
  // The heading, then "run.csv line 504: <reason>" for each line named, then how many more.
  [[nodiscard]] std::string message(std::string_view heading) const;

 private:
  std::vector<std::string> named_;
  std::uintmax_t count_ = 0;
};

// Sequential output. Every write reports failure as false and keeps the reason in error().
class TextFileWriter {
 public:
  enum class Mode { truncate, append };

  TextFileWriter() = default;
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Creates or truncates (Mode::truncate), or opens at the end (Mode::append).
  bool open(const std::string& path, Mode mode = Mode::truncate);
  [[nodiscard]] bool is_open() const { return file_ != nullptr; }
  [[nodiscard]] const std::string& error() const { return error_; }

  // The text followed by CR LF.
  bool write_line(std::string_view text);
  bool write(std::string_view text);
  // Hands the buffered text to the system, so a log survives a crash after each row.
  bool flush();
  // Closes the file; false when the last buffered text could not be written.
  bool close();

 private:
  bool fail(std::string_view what);

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string error_;
};

// Writes the lines, each ended by CR LF, to a temporary file of its own in the target's
// folder (AtomicFileWriter) and renames it over the target, so a failure never leaves the
// target truncated. On failure the temporary file is removed and *error (when given) says why,
// without the file's name, which the caller's message gives. *notice (when given) gets the
// writer's notice, whether the save succeeded or not.
bool write_text_file_atomic(const std::string& path, const std::vector<std::string>& lines,
                            std::string* error, std::string* notice = nullptr);

// True when the path names an existing regular file, links followed: folders, pipes and
// devices do not count; any failure to ask gives false.
bool file_exists(const std::string& path);

// Copies a regular file over the target (replacing it) through a temporary file, as
// write_text_file_atomic does. *error says why without naming either file: the step "read"
// for the source ("No such file or directory (read)"), the writer's text for the target.
// *notice as for write_text_file_atomic.
bool copy_file(const std::string& from, const std::string& to, std::string* error,
               std::string* notice = nullptr);

// Every line of a file, line ends removed; nullopt when it cannot be read.
std::optional<std::vector<std::string>> read_all_lines(const std::string& path);

// A count with its thousands grouped, as messages give sizes and bounds: "65,537".
std::string grouped_count(std::uintmax_t count);

// A kind of file read whole and the largest size it may have.
struct FileBound {
  std::uintmax_t largest;  // bytes
  std::string_view kind;   // "a port setting file"
};

// A file refused for its size, as every refusal words it: "port.cfg is 65,537 bytes, over the
// 65,536 bytes a port setting file may have". Both exact, so that a file one byte over its
// bound never reads as the bound itself.
std::string over_bound_text(std::string_view name, std::uintmax_t size, const FileBound& bound);

}  // namespace ui
