/*
 * Reads and writes the console's text files byte for byte. TextFileReader wraps a binary ifstream
 * and moves through its buffer one byte at a time with peek and next, and only next counts line
 * ends and the bytes still allowed, so read_line and read_field may be mixed on one file and each
 * item knows the line it began on. TextFileWriter wraps a C FILE and turns each failed call into
 * false plus an error text built from errno. The whole-file helpers pass their output through
 * AtomicFileWriter and copy its error and notice out to the caller.
 */
#include "ui/text_file.hpp"

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "ui/atomic_file_writer.hpp"
#include "ui/number_parse.hpp"

namespace ui {
namespace {

namespace fs = std::filesystem;

// The int that sgetc and sbumpc return at the end; it differs from every byte they return, so a
// byte 0xFF is never taken for the end.
constexpr int end_of_file = std::char_traits<char>::eof();

// Some failures (a full buffer, a short write) leave no error number behind.
std::string reason(int error_number) {
  if (error_number == 0) return "input/output error";
  return std::generic_category().message(error_number);
}

std::string describe_errno(const std::string& path, int error_number) {
  return path + ": " + reason(error_number);
}

// A null error means the caller did not ask for the reason, and the text is dropped.
void set_error(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

// ---- TextFileReader ----

bool TextFileReader::open(const std::string& path, std::uintmax_t largest) {
  // All per-file state is reset, so a reader reused after a refused or cut file starts clean;
  // longest_line_ is a setting and is kept.
  close();
  error_.clear();
  refused_size_ = 0;
  bytes_left_ = largest;
  cut_ = false;
  lines_ended_ = 0;
  item_line_ = 0;
  field_end_ = FieldEnd::file_end;
  // Only a regular file is read: a folder opens as a stream and then fails on the first
  // read, and a pipe or a device may block the console or never come to an end.
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  // A status that cannot be got, or a path that does not exist, falls through to the open, whose
  // errno then gives the reason.
  if (!code && fs::exists(status) && !fs::is_regular_file(status)) {
    error_ = path + (fs::is_directory(status) ? ": is a folder" : ": is not a regular file");
    return false;
  }
  // Cleared so that an open failing without setting errno reports "input/output error" rather than
  // an older number.
  errno = 0;
  stream_.open(path, std::ios::in | std::ios::binary);
  if (!stream_.is_open()) {
    error_ = describe_errno(path, errno);
    return false;
  }
  // With no bound nothing is measured, and bytes_left_ stays kAnyFileSize, which next() never
  // counts down.
  if (largest == kAnyFileSize) return true;
  // Measured on the file opened, not on whatever the name leads to by now.
  const std::streamoff size = stream_.seekg(0, std::ios::end).tellg();
  stream_.seekg(0);
  if (size < 0 || !stream_) {
    error_ = describe_errno(path, 0);
    close();
    return false;
  }
  // With largest 65,536, a file of 65,537 bytes is refused and refused_size_ becomes 65,537; a
  // file of exactly 65,536 is read.
  if (static_cast<std::uintmax_t>(size) > largest) {
    refused_size_ = static_cast<std::uintmax_t>(size);
    error_ = over_bound_text(path, refused_size_, {largest, "such a file"});
    close();
    return false;
  }
  return true;
}

void TextFileReader::close() {
  if (stream_.is_open()) stream_.close();
  // Resets the stream's fail bits, so a stream that failed before can open again.
  stream_.clear();
}

int TextFileReader::peek() {
  // Once bytes_left_ reaches 0 the file reads as ended, even if it grew after open.
  if (!stream_.is_open() || bytes_left_ == 0) return end_of_file;
  return stream_.rdbuf()->sgetc();
}

int TextFileReader::next() {
  if (!stream_.is_open() || bytes_left_ == 0) return end_of_file;
  const int c = stream_.rdbuf()->sbumpc();
  // The end itself uses up no byte of the bound.
  if (c != end_of_file && bytes_left_ != kAnyFileSize) --bytes_left_;
  // Counted here, so that a line end inside a quoted field counts too; CR LF counts once.
  if (c == '\n' || (c == '\r' && peek() != '\n')) ++lines_ended_;
  return c;
}

void TextFileReader::keep(std::string& text, int c) {
  // Bytes past the limit are still consumed by the caller's next(), so the position stays right;
  // only the kept text is cut.
  if (text.size() < longest_line_) {
    text.push_back(static_cast<char>(c));
  } else {
    cut_ = true;
  }
}

bool TextFileReader::at_end() {
  return peek() == end_of_file;
}

void TextFileReader::skip_line_end() {
  const int c = peek();
  if (c == '\n') {
    next();
  } else if (c == '\r') {
    next();
    if (peek() == '\n') next();
  }
}

std::optional<std::string> TextFileReader::read_line() {
  // An empty or fully read file gives nullopt rather than an empty line.
  if (at_end()) return std::nullopt;
  cut_ = false;
  // lines_ended_ counts the line ends read so far; the item begins on the line after them.
  item_line_ = lines_ended_ + 1;
  std::string line;
  // Each byte is taken only after peek shows it is no line end, so the line end is left for
  // skip_line_end.
  for (int c = peek(); c != end_of_file && c != '\r' && c != '\n'; c = peek()) keep(line, next());
  skip_line_end();
  return line;
}

std::optional<std::string> TextFileReader::read_field() {
  if (at_end()) return std::nullopt;
  cut_ = false;
  item_line_ = lines_ended_ + 1;
  while (peek() == ' ' || peek() == '\t') next();

  std::string field;
  const auto at_delimiter = [](int c) {
    return c == end_of_file || c == ',' || c == '\r' || c == '\n';
  };
  if (peek() == '"') {
    next();
    // Inside quotes, commas and line ends are kept as text; the field ends at the first quote
    // after the opening one.
    for (int c = next(); c != end_of_file && c != '"'; c = next()) keep(field, c);
    while (!at_delimiter(peek())) next();
  } else {
    while (!at_delimiter(peek())) keep(field, next());
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
  }
  if (peek() == ',') {
    next();
    field_end_ = FieldEnd::comma;
  } else {
    // at_end is tested before the line end is consumed, so a field followed by a final line end
    // reads as line_end; only a field running into the file's end reads as file_end.
    field_end_ = at_end() ? FieldEnd::file_end : FieldEnd::line_end;
    skip_line_end();
  }
  return field;
}

std::optional<double> TextFileReader::read_number_field() {
  const std::optional<std::string> field = read_field();
  if (!field) return std::nullopt;
  return leading_number(*field);
}

// ---- SkippedLines ----

void SkippedLines::add(std::string_view path, std::uintmax_t line, std::string_view reason) {
  // count_ keeps counting past the tenth line, so message can say how many more there were.
  constexpr std::size_t kMostNamed = 10;
  ++count_;
  if (named_.size() < kMostNamed) {
    named_.push_back(std::string(path) + " line " + std::to_string(line) + ": " +
                     std::string(reason));
  }
}

std::string SkippedLines::message(std::string_view heading) const {
  std::string text(heading);
  for (const std::string& line : named_) text += "\n" + line;
  // With 13 lines added, 10 are named and the text ends "and 3 more.".
  if (count_ > named_.size()) text += "\nand " + grouped_count(count_ - named_.size()) + " more.";
  return text;
}

// ---- TextFileWriter ----

TextFileWriter::~TextFileWriter() {
  // Closing flushes what is buffered, but a failure here is lost; a caller that needs to know
  // calls close itself.
  close();
}

bool TextFileWriter::fail(std::string_view what) {
  // errno is read first, before the string work that follows can change it.
  const int error_number = errno;
  error_ = describe_errno(path_, error_number);
  if (!what.empty()) error_ += std::string(" (") + std::string(what) + ")";
  return false;
}

bool TextFileWriter::open(const std::string& path, Mode mode) {
  close();
  error_.clear();
  path_ = path;
  ignore_file_size_signal();
  errno = 0;
  // Binary mode writes the CR LF of write_line as it is, with no translation.
  file_ = std::fopen(path.c_str(), mode == Mode::append ? "ab" : "wb");
  if (file_ == nullptr) return fail("open");
  return true;
}

bool TextFileWriter::write(std::string_view text) {
  if (file_ == nullptr) {
    error_ = "no file is open";
    return false;
  }
  // An empty text writes nothing and never fails.
  if (text.empty()) return true;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) return fail("write");
  return true;
}

bool TextFileWriter::write_line(std::string_view text) {
  // The line end is written only after the text, so error_ holds the first failure.
  return write(text) && write("\r\n");
}

bool TextFileWriter::flush() {
  if (file_ == nullptr) {
    error_ = "no file is open";
    return false;
  }
  errno = 0;
  if (std::fflush(file_) != 0) return fail("flush");
  return true;
}

bool TextFileWriter::close() {
  if (file_ == nullptr) return true;
  errno = 0;
  const int result = std::fclose(file_);
  // Cleared whatever fclose returns, since the FILE may not be used after fclose either way.
  file_ = nullptr;
  if (result != 0) return fail("close");
  return true;
}

// ---- Whole files ----

bool write_text_file_atomic(const std::string& path, const std::vector<std::string>& lines,
                            std::string* error, std::string* notice) {
  AtomicFileWriter writer(path);
  bool written = writer.open();
  // Taken right after open, so the notice reaches the caller even when a write or the commit then
  // fails.
  if (notice != nullptr) *notice = writer.notice();
  for (const std::string& line : lines) {
    if (!written) break;
    written = writer.write_line(line);
  }
  if (written) written = writer.commit();
  if (!written) set_error(error, writer.error());
  return written;
}

bool file_exists(const std::string& path) {
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  // A failure to ask, such as denied permission, counts as no file.
  if (code) return false;
  return fs::is_regular_file(status);
}

bool copy_file(const std::string& from, const std::string& to, std::string* error,
               std::string* notice) {
  // Only a regular file is read: a pipe would hold the console, a device might never end.
  std::error_code code;
  const fs::file_status status = fs::status(from, code);
  if (!code && fs::exists(status) && !fs::is_regular_file(status)) {
    set_error(error, "not a regular file (read)");
    return false;
  }
  errno = 0;
  std::ifstream source(from, std::ios::binary);
  if (!source.is_open()) {
    set_error(error, reason(errno) + " (read)");
    return false;
  }
  AtomicFileWriter writer(to);
  const bool opened = writer.open();
  if (notice != nullptr) *notice = writer.notice();
  if (!opened) {
    set_error(error, writer.error());
    return false;
  }
  std::array<char, std::size_t{64} * 1024> chunk{};
  // The last read is short and leaves the stream failed, but gcount still gives its bytes, so they
  // are written before the loop ends: 70,000 bytes are read as 65,536 and then 4,464.
  while (source.read(chunk.data(), chunk.size()) || source.gcount() > 0) {
    if (!writer.write(std::string_view(chunk.data(), static_cast<std::size_t>(source.gcount())))) {
      set_error(error, writer.error());
      return false;
    }
  }
  // bad() tells a read error apart from the ordinary end of the file, which sets only eof and
  // fail.
  if (source.bad()) {
    set_error(error, reason(0) + " (read)");
    return false;
  }
  if (!writer.commit()) {
    set_error(error, writer.error());
    return false;
  }
  return true;
}

std::optional<std::vector<std::string>> read_all_lines(const std::string& path) {
  TextFileReader reader;
  // No size bound: every line is read, each kept to longest_line_ characters.
  if (!reader.open(path)) return std::nullopt;
  std::vector<std::string> lines;
  while (std::optional<std::string> line = reader.read_line()) lines.push_back(std::move(*line));
  return lines;
}

// Copied digit by digit: an insert into the string trips a false overlap warning of GCC 12's
// optimiser.
std::string grouped_count(std::uintmax_t count) {
  const std::string digits = std::to_string(count);
  constexpr std::size_t kGroup = 3;
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit with a multiple of three digits after it: "65537" becomes
    // "65,537", while "999" gets none.
    if (i > 0 && (digits.size() - i) % kGroup == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

std::string over_bound_text(std::string_view name, std::uintmax_t size, const FileBound& bound) {
  return std::string(name) + " is " + grouped_count(size) + " bytes, over the " +
         grouped_count(bound.largest) + " bytes " + std::string(bound.kind) + " may have";
}

}  // namespace ui
