#include "sim/calibration_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "ui/atomic_file_writer.hpp"
#include "ui/text_file.hpp"

namespace sim {
namespace {

constexpr std::string_view kFirstLine = "simulated controller calibration, format 1";
constexpr std::size_t kMemoryLineBytes = 32;
// Far beyond any calibration (the whole memory written out is under 150 kB).
constexpr std::size_t kLargestFile = 1 << 20;
// The program its writer's notices name as the maker of the files they leave.
constexpr const char* kMaker = "the simulated controller";

// FNV-1a, 32 bits.
std::uint32_t checksum(std::string_view text) {
  std::uint32_t hash = 2166136261U;
  for (const char byte : text) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 16777619U;
  }
  return hash;
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    text += kDigits[value >> 4];
    text += kDigits[value & 0x0F];
  }
  return text;
}

std::string hex_number(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::optional<unsigned> digit_value(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<unsigned>(digit - '0');
  if (digit >= 'A' && digit <= 'F') return static_cast<unsigned>(digit - 'A' + 10);
  return std::nullopt;
}

// Upper-case hex digits, two to a byte; nothing for any other text.
std::optional<std::string> bytes_of(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto high = digit_value(text[i]);
    const auto low = digit_value(text[i + 1]);
    if (!high || !low) return std::nullopt;
    bytes += static_cast<char>(*high * 16 + *low);
  }
  return bytes;
}

// A number of exactly `digits` hex digits.
std::optional<unsigned> number_of(std::string_view text, std::size_t digits) {
  if (text.size() != digits) return std::nullopt;
  unsigned value = 0;
  for (const char digit : text) {
    const auto next = digit_value(digit);
    if (!next) return std::nullopt;
    value = value * 16 + *next;
  }
  return value;
}

struct Damage {
  std::string reason;
};

// The calibration in the file's text, or why the text is no calibration file.
std::optional<Calibration> parse(std::string_view text, Damage& damage) {
  const auto fail = [&damage](std::size_t line_number, const std::string& reason) {
    damage.reason = "line " + std::to_string(line_number) + ": " + reason;
    return std::nullopt;
  };
  Calibration calibration;
  calibration.memory.assign(kMemorySize, 0);
  const Calibration starting = starting_calibration();
  calibration.settings = starting.settings;
  std::set<unsigned> memory_lines;
  std::set<unsigned> setting_lines;
  std::size_t at = 0;
  for (std::size_t number = 1; at < text.size(); ++number) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return fail(number, "the file ends inside this line");
    const std::string_view line = text.substr(at, end - at);
    const std::string_view before = text.substr(0, at);
    at = end + 1;
    if (number == 1) {
      if (line != kFirstLine) return fail(number, "not a calibration file of this simulator");
      continue;
    }
    std::istringstream words{std::string(line)};
    std::string kind, first, second, extra;
    words >> kind >> first >> second >> extra;
    if (kind == "end") {
      const auto sum = number_of(first, 8);
      if (!sum || !second.empty()) return fail(number, "a malformed end line");
      if (*sum != checksum(before)) return fail(number, "the checksum does not match the text");
      if (at != text.size()) return fail(number + 1, "text after the end line");
      return calibration;
    }
    if (!extra.empty()) return fail(number, "more than a " + kind + " line holds");
    if (kind == "memory") {
      const auto address = number_of(first, 4);
      const auto bytes = bytes_of(second);
      if (!address || *address % kMemoryLineBytes != 0 || !bytes ||
          bytes->size() != kMemoryLineBytes) {
        return fail(number, "a malformed memory line");
      }
      if (!memory_lines.insert(*address).second) return fail(number, "memory written twice");
      for (std::size_t k = 0; k < kMemoryLineBytes; ++k) {
        calibration.memory[*address + k] = static_cast<std::uint8_t>((*bytes)[k]);
      }
    } else if (kind == "setting") {
      const auto code = number_of(first, 2);
      const auto bytes = second.empty() ? std::optional<std::string>("") : bytes_of(second);
      if (!code || !bytes) return fail(number, "a malformed setting line");
      const auto known = starting.settings.find(static_cast<std::uint8_t>(*code));
      if (known == starting.settings.end() || known->second.size() != bytes->size()) {
        return fail(number,
                    "no setting " + first + " of " + std::to_string(bytes->size()) + " bytes");
      }
      if (!setting_lines.insert(*code).second) return fail(number, "setting written twice");
      calibration.settings[static_cast<std::uint8_t>(*code)] = *bytes;
    } else {
      return fail(number, "not a memory, setting or end line");
    }
  }
  damage.reason = "no end line: the file is cut short";
  return std::nullopt;
}

// What a path may lead to besides a regular file, each refused by name.
struct FileKind {
  mode_t type;
  const char* name;
};
constexpr FileKind kIrregularKinds[] = {
    {S_IFDIR, "a folder"},       {S_IFIFO, "a fifo"},    {S_IFCHR, "a character device"},
    {S_IFBLK, "a block device"}, {S_IFSOCK, "a socket"},
};

// Why a calibration cannot be kept in a file of this mode, or nothing for a regular file.
std::optional<std::string> irregular_file_refusal(const std::string& path, mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  std::string kind = "no file";
  for (const FileKind& irregular : kIrregularKinds) {
    if ((mode & S_IFMT) == irregular.type) kind = irregular.name;
  }
  return "calibration file " + path + " is " + kind +
         ", not a regular file, so it is not used: give the path of a file";
}

// Up to `limit` bytes from the start of the file into `text`; 0, or the error number.
int read_up_to(int descriptor, std::size_t limit, std::string& text) {
  text.resize(limit);
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t done =
        ::pread(descriptor, text.data() + got, limit - got, static_cast<off_t>(got));
    if (done == 0) break;
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    got += static_cast<std::size_t>(done);
  }
  text.resize(got);
  return 0;
}

// The name the symbolic links at `path` lead to, one after the other, there or not; `path`
// itself when it is none. ELOOP when they go on for longer than the system follows.
int follow_links(const std::string& path, std::string& file) {
  constexpr int kLinkHops = 40;  // as the system follows before it gives up
  std::filesystem::path name(path);
  for (int hop = 0; hop <= kLinkHops; ++hop) {
    struct stat seen {};
    std::error_code error;
    if (::lstat(name.c_str(), &seen) != 0 || !S_ISLNK(seen.st_mode)) {
      file = name.string();
      return 0;
    }
    const std::filesystem::path leads_to = std::filesystem::read_symlink(name, error);
    if (error) return error.value();
    name = leads_to.is_absolute() ? leads_to : name.parent_path() / leads_to;
  }
  return ELOOP;
}

std::string linked_file(const std::string& path) {
  std::string file;
  return follow_links(path, file) == 0 ? file : path;
}

// Renames `from` to `to` only while nothing has the name `to`; 0, or the error number
// (EEXIST when the name is taken).
int rename_without_replacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // A file system that cannot rename without replacing can still link, which never replaces.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());  // the link just made: the file keeps its one name
    return error;
  }
  return 0;
}

LoadedCalibration starting_with(const std::string& why, bool may_save) {
  return {starting_calibration(), why + ": starting from the starting calibration", may_save};
}

LoadedCalibration missing_or_unreadable(const std::string& path, int error) {
  if (error == ENOENT) return starting_with("no calibration file " + path + " yet", true);
  return starting_with("calibration file " + path + " cannot be read (" + std::strerror(error) +
                           "), so it is left as it is and not saved",
                       false);
}

// The calibration in a file's text, or why the text is none.
std::optional<Calibration> calibration_of(const std::string& text, Damage& damage) {
  if (text.size() <= kLargestFile) return parse(text, damage);
  // Read no further than one byte past the bound, its size is not known: only that it is over.
  damage.reason =
      "over the " + ui::grouped_count(kLargestFile) + " bytes a calibration file may have";
  return std::nullopt;
}

// Renames a damaged file aside to the first name nothing has, so an earlier damaged file, or
// anything else of that name, stays as it is; 0, or the error number.
int put_aside(const std::string& file, std::string& aside) {
  int error = EEXIST;
  for (unsigned long long number = 1; error == EEXIST; ++number) {
    aside = file + ".damaged";
    if (number > 1) aside.append(".").append(std::to_string(number));
    error = rename_without_replacing(file, aside);
  }
  return error;
}

std::string damaged_file(const std::string& path, const Damage& damage) {
  return "calibration file " + path + " is damaged (" + damage.reason + ")";
}

std::string cannot_be_kept_as(const std::string& aside, int error) {
  return "; it cannot be kept as " + aside + " (" + std::strerror(error) + ")";
}

// The calibration in the open file, named `path` in the messages; a damaged file is renamed
// aside under the name of `file`, the file itself.
LoadedCalibration calibration_in(int descriptor, const std::string& path, const std::string& file) {
  std::string text;
  if (const int error = read_up_to(descriptor, kLargestFile + 1, text); error != 0) {
    return missing_or_unreadable(path, error);
  }
  Damage damage;
  if (const auto calibration = calibration_of(text, damage)) {
    return {*calibration, "calibration read from " + path, true};
  }
  std::string aside;
  if (const int error = put_aside(file, aside); error != 0) {
    return starting_with(damaged_file(path, damage) + cannot_be_kept_as(aside, error) +
                             ", so it is left as it is and not saved",
                         false);
  }
  LoadedCalibration loaded =
      starting_with(damaged_file(path, damage) + "; it is kept as " + aside, true);
  loaded.put_aside = true;
  return loaded;
}

// Whether what refused a save may pass while the program runs: no space or inode left, a
// quota, a folder of the user's own made read-only for a moment. A refusal of the file itself
// (no error number: immutable, another user's in a sticky folder), a read-only mount and a
// folder of another user's that it may not write last until someone else acts.
bool may_pass(int error, const std::string& folder) {
  if (error == 0 || error == EROFS) return false;
  if (error != EACCES && error != EPERM) return true;
  struct stat status {};
  return ::stat(folder.c_str(), &status) == 0 && status.st_uid == ::geteuid();
}

std::string locked_out(int error) {
  return std::string("cannot be locked against a second program (") + std::strerror(error) + ")";
}

std::string tried_again(const std::string& why) {
  return why + ": it is tried again at each change and at the end";
}

// The simulator's writes name it in their notices, and never follow a link put at the name.
void as_simulator(ui::AtomicFileWriter& writer) {
  writer.name_maker(kMaker);
  writer.refuse_links();
}

SaveReport write_calibration(const std::string& path, const std::string& text) {
  ui::AtomicFileWriter file(path);
  as_simulator(file);
  SaveReport report;
  if (!file.open() || !file.write(text) || !file.commit()) {
    report.problem = "calibration file " + path + " not saved: " + file.error();
  }
  report.notice = file.notice();
  return report;
}

std::string in_use(const std::string& path) {
  return "calibration file " + path +
         " is in use by another simulated controller: end that one first, or give another file";
}

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The file opened, without waiting or following a link, and locked against every other
// program; -1 with the error number (EWOULDBLOCK: another program holds it).
int open_locked(const std::string& file, int& error) {
  for (const int access : {O_RDONLY, O_RDWR}) {
    const int descriptor =
        ::open(file.c_str(), access | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
      error = errno;
      return -1;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return descriptor;
    error = errno;
    ::close(descriptor);
    // A network file system locks a file exclusively only when it is open for writing.
    if (error != EBADF) break;
  }
  return -1;
}

// The calibration's folder locked for the few steps where a program takes its file: from a
// save's rename until the new file is locked, and at the start. A program on another file of
// the folder waits for at most a save; anything else that keeps the folder locked for longer
// is waited for 2 s and then gone on without, as is a file system that locks no folders.
class FolderLock {
 public:
  // `busy` is told when the folder is first found locked.
  explicit FolderLock(int folder, const std::function<void()>& busy = {}) : folder_(folder) {
    constexpr int kAttempts = 200;
    constexpr timespec kAttemptWait{0, 10'000'000};
    for (int attempt = 0; folder_ >= 0 && attempt < kAttempts; ++attempt) {
      if (::flock(folder_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      if (attempt == 0 && busy) busy();
      ::nanosleep(&kAttemptWait, nullptr);
    }
  }
  ~FolderLock() {
    if (held_) ::flock(folder_, LOCK_UN);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int folder_;
  bool held_ = false;
};

}  // namespace

std::string calibration_file_text(const Calibration& calibration) {
  std::string text(kFirstLine);
  text += '\n';
  for (std::size_t address = 0; address < calibration.memory.size(); address += kMemoryLineBytes) {
    const std::string_view bytes(reinterpret_cast<const char*>(calibration.memory.data()) + address,
                                 kMemoryLineBytes);
    if (bytes.find_first_not_of('\0') == std::string_view::npos) continue;
    text += "memory " + hex_number(static_cast<unsigned>(address), 4) + " " + hex(bytes) + "\n";
  }
  for (const auto& [code, payload] : calibration.settings) {
    text += "setting " + hex_number(code, 2) + " " + hex(payload) + "\n";
  }
  text += "end " + hex_number(checksum(text), 8) + "\n";
  return text;
}

LoadedCalibration load_calibration_file(const std::string& path) {
  const auto refused = [](const std::string& why) {
    return LoadedCalibration{starting_calibration(), why, false, true};
  };
  // Looked at before it is opened: opening a fifo waits for a writer, opening a device can act
  // on it.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return missing_or_unreadable(path, errno);
  if (const auto refusal = irregular_file_refusal(path, status.st_mode)) return refused(*refusal);
  // Opened without waiting and looked at again, as the name may lead elsewhere by now.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return missing_or_unreadable(path, errno);
  std::optional<LoadedCalibration> loaded;
  if (::fstat(descriptor, &status) != 0) {
    loaded = missing_or_unreadable(path, errno);
  } else if (const auto refusal = irregular_file_refusal(path, status.st_mode)) {
    loaded = refused(*refusal);
  } else {
    loaded = calibration_in(descriptor, path, linked_file(path));
  }
  ::close(descriptor);
  return *loaded;
}

SaveReport save_calibration_file(const std::string& path, const Calibration& calibration) {
  return write_calibration(path, calibration_file_text(calibration));
}

HeldCalibrationFile::HeldCalibrationFile(const std::string& path, HeldFileSeams seams)
    : seams_(std::move(seams)), calibration_(starting_calibration()) {
  namespace fs = std::filesystem;
  const auto refuse = [this](const std::string& why) {
    refused_ = true;
    messages_ = {why};
  };
  // The folder by its real name, so that no link of its path re-pointed later moves the file;
  // from the working folder when the path is, and the folder lies under it.
  std::string linked;
  int error = follow_links(path, linked);
  const fs::path folder = fs::path(linked).parent_path();
  char* real_folder =
      error != 0 ? nullptr : ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (real_folder == nullptr) {
    if (error == 0) error = errno;
    refuse("calibration file " + path + " cannot be used (" + std::strerror(error) + ")");
    return;
  }
  folder_ = real_folder;
  std::free(real_folder);
  std::error_code ignored;
  const fs::path here = fs::current_path(ignored);
  const fs::path below_here = fs::path(folder_).lexically_relative(here);
  if (fs::path(path).is_relative() && !below_here.empty() && *below_here.begin() != "..") {
    folder_ = below_here.string();
  }
  file_ = (fs::path(folder_) / fs::path(linked).filename()).lexically_normal().string();
  struct stat status {};
  if (::stat(file_.c_str(), &status) == 0) {
    if (const auto refusal = irregular_file_refusal(path, status.st_mode)) {
      refuse(*refusal);
      return;
    }
  }
  if (::stat(folder_.c_str(), &status) != 0) {
    refuse("calibration file " + path + " cannot be used (" + std::strerror(errno) + ")");
    return;
  }
  folder_device_ = status.st_dev;
  folder_inode_ = status.st_ino;
  if (file_ != fs::path(path).lexically_normal().string()) {
    messages_.push_back("calibration file " + path + " leads to " + file_ +
                        ", the file read and saved until this program ends");
  }
  // Whether it can be saved is asked of the writer before anything is locked, so a program
  // that cannot save for a lasting cause never keeps another one off.
  ui::AtomicFileWriter writer(file_);
  as_simulator(writer);
  const bool opened = writer.open();
  const std::string why_not_saved = writer.error();
  const int error_number = writer.error_number();
  const std::string notice = new_notice(writer.notice());
  writer.discard();
  if (opened || may_pass(error_number, folder_)) {
    saves_ = true;
    start_saving(path, opened ? std::string()
                              : tried_again("calibration file " + file_ + " cannot be saved now (" +
                                            why_not_saved + ")"));
    if (refused_) return;
  } else {
    const LoadedCalibration loaded = load_calibration_file(file_);
    if (loaded.refused) {
      refuse(loaded.message);
      return;
    }
    calibration_ = loaded.calibration;
    messages_.push_back(loaded.message);
    not_kept("calibration file " + file_ + " cannot be saved (" + why_not_saved + ")");
  }
  if (!notice.empty()) messages_.push_back(notice);
}

HeldCalibrationFile::~HeldCalibrationFile() {
  if (file_descriptor_ >= 0) ::close(file_descriptor_);
  if (folder_descriptor_ >= 0) ::close(folder_descriptor_);
}

void HeldCalibrationFile::never_save(const std::string& because) {
  saves_ = false;
  never_saved_ = because;
  if (file_descriptor_ >= 0) ::close(std::exchange(file_descriptor_, -1));
}

void HeldCalibrationFile::not_kept(const std::string& because) {
  never_save(because);
  messages_.push_back(because + ", so the changes made while this program runs are not kept");
}

void HeldCalibrationFile::say_not_saved_now(const std::string& message) {
  messages_.push_back(message);
  not_saved_at_start_ = true;
}

std::string HeldCalibrationFile::cannot_be_locked(int error) const {
  return "calibration file " + file_ + " " + locked_out(error);
}

std::string HeldCalibrationFile::new_notice(const std::string& notice) {
  if (notice == last_notice_) return {};
  last_notice_ = notice;
  return notice;
}

HeldCalibrationFile::Taken HeldCalibrationFile::take_file(int& error) {
  // A few times at most: a save may rename another file over the name just opened.
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    struct stat named {};
    if (::lstat(file_.c_str(), &named) != 0) {
      error = errno;
      return error == ENOENT ? Taken::missing : Taken::failed;
    }
    struct stat held {};
    if (file_descriptor_ >= 0 && ::fstat(file_descriptor_, &held) == 0 && same_file(held, named)) {
      return Taken::held;
    }
    const int descriptor = open_locked(file_, error);
    if (descriptor < 0) {
      if (error == EWOULDBLOCK) return Taken::in_use;
      return error == ENOENT ? Taken::missing : Taken::failed;
    }
    struct stat opened {};
    if (::fstat(descriptor, &opened) == 0 && ::lstat(file_.c_str(), &named) == 0 &&
        same_file(opened, named)) {
      if (file_descriptor_ >= 0) ::close(file_descriptor_);
      file_descriptor_ = descriptor;
      return Taken::held;
    }
    ::close(descriptor);
  }
  error = EAGAIN;
  return Taken::failed;
}

HeldCalibrationFile::Name HeldCalibrationFile::name_now(int& error) {
  struct stat named {};
  if (::lstat(file_.c_str(), &named) != 0) {
    error = errno;
    return error == ENOENT ? Name::missing : Name::failed;
  }
  if (S_ISLNK(named.st_mode)) return Name::link;
  struct stat held {};
  if (file_descriptor_ >= 0 && ::fstat(file_descriptor_, &held) == 0 && same_file(held, named)) {
    std::string text;
    error = read_up_to(file_descriptor_, kLargestFile + 1, text);
    if (error != 0) return Name::failed;
    return text == held_text_ ? Name::held : Name::written_over;
  }
  if (!S_ISREG(named.st_mode)) return Name::replaced;
  // Locked for a moment only, to tell whether another program holds it.
  const int descriptor = open_locked(file_, error);
  if (descriptor >= 0) {
    // The very text held, under a new inode (`sed -i`, `cp --remove-destination`, `install`,
    // a copy moved back, a restore, an editor that saves by rename): nothing of anyone else's
    // is in it, so it is held from now on in place of the old one. Any other text is the
    // user's. Never where no file was held: an empty file is no copy of a missing one.
    std::string text;
    struct stat opened {};
    if (file_descriptor_ >= 0 && ::fstat(descriptor, &opened) == 0 && same_file(opened, named) &&
        read_up_to(descriptor, kLargestFile + 1, text) == 0 && text == held_text_) {
      ::close(file_descriptor_);
      file_descriptor_ = descriptor;
      return Name::held;
    }
    ::close(descriptor);
    return Name::replaced;
  }
  if (error == EWOULDBLOCK) return Name::in_use;
  return error == ENOENT ? Name::missing : Name::replaced;
}

void HeldCalibrationFile::start_saving(const std::string& path, const std::string& not_saved_now) {
  folder_descriptor_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const FolderLock folder(folder_descriptor_, seams_.folder_busy);
  // A file to lock is made at once, unless the writer was refused just now.
  const auto start_new_file_if_it_may = [&](const std::string& reason) {
    messages_.push_back(reason);
    if (not_saved_now.empty()) {
      start_new_file(path);
    } else {
      say_not_saved_now(not_saved_now);
    }
  };
  int error = 0;
  switch (take_file(error)) {
    case Taken::in_use:
      refused_ = true;
      messages_ = {in_use(path)};
      return;
    case Taken::missing:
      start_new_file_if_it_may(
          starting_with("no calibration file " + file_ + " yet", true).message);
      return;
    case Taken::failed: {
      // Read unlocked, so it is never written.
      const LoadedCalibration loaded = load_calibration_file(file_);
      calibration_ = loaded.calibration;
      messages_.push_back(loaded.message);
      if (loaded.may_save) {
        not_kept(cannot_be_locked(error));
      } else {
        never_save("calibration file " + file_ + " is left as it is");
      }
      return;
    }
    case Taken::held:
      break;
  }
  struct stat status {};
  if (::fstat(file_descriptor_, &status) == 0) {
    if (const auto refusal = irregular_file_refusal(path, status.st_mode)) {
      refused_ = true;
      messages_ = {*refusal};
      return;
    }
  }
  std::string text;
  if (const int read_error = read_up_to(file_descriptor_, kLargestFile + 1, text);
      read_error != 0) {
    messages_.push_back(missing_or_unreadable(file_, read_error).message);
    never_save("calibration file " + file_ + " is left as it is");
    return;
  }
  Damage damage;
  if (const auto calibration = calibration_of(text, damage)) {
    calibration_ = *calibration;
    held_text_ = text;
    messages_.push_back("calibration read from " + file_);
    if (!not_saved_now.empty()) say_not_saved_now(not_saved_now);
    return;
  }
  std::string aside;
  error = put_aside(file_, aside);
  if (error == 0) {
    start_new_file_if_it_may(
        starting_with(damaged_file(file_, damage) + "; it is kept as " + aside, true).message);
    return;
  }
  if (!may_pass(error, folder_)) {
    messages_.push_back(starting_with(damaged_file(file_, damage) +
                                          cannot_be_kept_as(aside, error) +
                                          ", so it is left as it is and not saved",
                                      false)
                            .message);
    never_save("calibration file " + file_ + " is left as it is");
    return;
  }
  // Held as it is until a save can put it aside first.
  held_text_ = text;
  put_aside_later_ = true;
  messages_.push_back(starting_with(damaged_file(file_, damage) + cannot_be_kept_as(aside, error) +
                                        " yet, so it is put aside at the first save",
                                    true)
                          .message);
  if (!not_saved_now.empty()) say_not_saved_now(not_saved_now);
}

void HeldCalibrationFile::start_new_file(const std::string& path) {
  const std::string text = calibration_file_text(calibration_);
  const SaveReport report = write_calibration(file_, text);
  if (const std::string notice = new_notice(report.notice); !notice.empty()) {
    messages_.push_back(notice);
  }
  // The writer was willing a moment ago: what refused it now may pass as well.
  if (!report.problem.empty()) {
    say_not_saved_now(tried_again(report.problem));
    return;
  }
  // Only where the folder could not be locked can another program have taken it first.
  int error = 0;
  const Taken taken = take_file(error);
  if (taken == Taken::in_use) {
    refused_ = true;
    messages_ = {in_use(path)};
  } else if (taken == Taken::held) {
    held_text_ = text;
  } else {
    not_kept(cannot_be_locked(error));
  }
}

SaveReport HeldCalibrationFile::save(const Calibration& calibration) {
  const std::string not_saved = "calibration file " + file_ + " not saved: ";
  if (!gone_.empty()) return {not_saved + gone_, {}};
  const FolderLock folder(folder_descriptor_);
  struct stat status {};
  if (::stat(folder_.c_str(), &status) != 0 || status.st_dev != folder_device_ ||
      status.st_ino != folder_inode_) {
    return {not_saved + "its folder " + folder_ +
                " was moved, removed or replaced while this program ran",
            {}};
  }
  // Nothing is written through a name that leads elsewhere than to the file held; a missing
  // one is made again.
  constexpr const char* kNoMore = " while this program ran, so nothing more is saved there";
  int error = 0;
  const Name name = name_now(error);
  switch (name) {
    case Name::link:
      gone_ = std::string("a symbolic link was put at its name") + kNoMore;
      break;
    case Name::replaced:
      gone_ = std::string("another file was put at its name") + kNoMore;
      break;
    case Name::written_over:
      gone_ = std::string("something else wrote over it") + kNoMore;
      break;
    case Name::in_use:
      gone_ = "another simulated controller took it while this one ran";
      break;
    case Name::failed:
      return {not_saved + "it cannot be checked (" + std::strerror(error) + ")", {}};
    case Name::held:
    case Name::missing:
      break;
  }
  if (!gone_.empty()) return {not_saved + gone_, {}};
  if (put_aside_later_) {
    std::string aside;
    if (const int aside_error = put_aside(file_, aside); aside_error != 0) {
      return {not_saved + "it is damaged" + cannot_be_kept_as(aside, aside_error), {}};
    }
    put_aside_later_ = false;
  }
  const std::string text = calibration_file_text(calibration);
  // A write of the value the file holds changes nothing in it; a missing file is made again.
  if (name == Name::held && text == held_text_) return {{}, {}, true};
  SaveReport report = write_calibration(file_, text);
  report.notice = new_notice(report.notice);
  if (!report.problem.empty()) return report;
  if (seams_.renamed) seams_.renamed();
  switch (take_file(error)) {
    case Taken::held:
      held_text_ = text;
      return report;
    case Taken::in_use:
      gone_ = "another simulated controller took it while this one ran";
      return {not_saved + gone_, report.notice};
    case Taken::missing:
    case Taken::failed:
      break;
  }
  // Saved, but held no more: later saves could overwrite another program's file.
  gone_ = "it " + locked_out(error);
  return report;
}

}  // namespace sim
