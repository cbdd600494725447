#include "ui/atomic_file_writer.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>
#include <utility>

#include "ui/file_leftovers.hpp"
#include "ui/replace_refusals.hpp"

namespace ui {
namespace {

using file_writing::candidate_name;
using file_writing::folder_of;
using file_writing::follow_links;
using file_writing::hold;
using file_writing::kept_files_notice;
using file_writing::kOwnMark;
using file_writing::remove_leftovers;
using file_writing::same_file;

// Writes go out in pieces of this size; a settings file or a data set stays below it.
constexpr std::size_t kWriteChunk = std::size_t{64} * 1024;
// Fresh names to try before giving up: a clash is already unlikely for the first one.
constexpr int kNameAttempts = 100;

// After the rename the folder's new entry goes to the disk too. The file is in place by
// then, so a folder that cannot be flushed is no reason to report a failure.
void flush_folder(const std::string& file) {
  const int folder = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}

// The unnamed file's path through the process's descriptor table, which linkat follows.
std::string descriptor_path(int descriptor) {
  return "/proc/self/fd/" + std::to_string(descriptor);
}

}  // namespace

void ignore_file_size_signal() {
  // Left alone when someone already chose what the signal does.
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

AtomicFileWriter::AtomicFileWriter(std::string target, Temporary temporary)
    : target_(std::move(target)), temporary_(temporary), calls_{::getrandom, ::write} {}

AtomicFileWriter::~AtomicFileWriter() {
  discard();
}

bool AtomicFileWriter::fail(std::string_view what, int error_number) {
  // Some failures (a short write) leave no error number behind.
  const std::string reason = error_number == 0 ? std::string("input/output error")
                                               : std::generic_category().message(error_number);
  error_ = reason + " (" + std::string(what) + ")";
  error_number_ = error_number;
  return false;
}

bool AtomicFileWriter::fail_to_create(int error_number) {
  // A folder that takes no new names (/proc) answers "No such file or directory" although
  // both it and the file exist.
  const std::string folder = folder_of(replaced_);
  struct stat seen {};
  if (error_number == ENOENT && ::stat(folder.c_str(), &seen) == 0 && S_ISDIR(seen.st_mode)) {
    error_ = "no new file can be made in " + folder + " (open)";
    error_number_ = error_number;
    return false;
  }
  return fail("open", error_number);
}

bool AtomicFileWriter::open() {
  discard();
  error_.clear();
  error_number_ = 0;
  notice_.clear();
  ignore_file_size_signal();
  if (!links_followed_) {
    replaced_ = target_;
  } else if (const int error_number = follow_links(target_, replaced_); error_number != 0) {
    return fail("open", error_number);
  }
  if (!replaces_a_regular_file()) return false;
  notice_ = kept_files_notice(remove_leftovers(replaced_), maker_);
  // Refused now, before a long write (a whole download from the controller) is spent on it.
  if (!may_be_replaced()) return false;
  const bool opened =
      (temporary_ == Temporary::unnamed_where_supported && open_unnamed()) || open_named();
  return opened;
}

// Until it takes on the old file's rights, a file that replaces one is its writer's alone.
mode_t AtomicFileWriter::creation_mode() const {
  return replacing_ ? S_IRUSR | S_IWUSR : 0666;
}

bool AtomicFileWriter::open_unnamed() {
  const int descriptor =
      ::open(folder_of(replaced_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, creation_mode());
  if (descriptor < 0) return false;
  // Without the descriptor table in /proc the file could never be given a name.
  struct stat own {};
  struct stat seen {};
  if (::fstat(descriptor, &own) != 0 || ::stat(descriptor_path(descriptor).c_str(), &seen) != 0 ||
      !same_file(own, seen)) {
    ::close(descriptor);
    return false;
  }
  // Locked and marked before it has a name, so it is never without either once it has one.
  hold(descriptor);
  descriptor_ = descriptor;
  device_ = own.st_dev;
  inode_ = own.st_ino;
  mark_as_own();
  return true;
}

bool AtomicFileWriter::open_named() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string path = candidate_name(replaced_, calls_);
    if (path.empty()) return fail("open", errno);
    // Exclusive creation: a name that exists, whatever it is, is never opened.
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, creation_mode());
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return fail_to_create(errno);
    }
    struct stat own {};
    if (::fstat(descriptor, &own) != 0) {
      const int error_number = errno;
      ::close(descriptor);
      ::unlink(path.c_str());
      return fail("open", error_number);
    }
    descriptor_ = descriptor;
    temporary_path_ = path;
    device_ = own.st_dev;
    inode_ = own.st_ino;
    // Marked only once locked, so no other console takes it for a leftover. One that locked
    // it first leaves it, unmarked: its writer removes it and draws another name.
    if (hold(descriptor) && still_ours()) {
      mark_as_own();
      return true;
    }
    remove_named();
    close_descriptor();
  }
  return fail("open", EEXIST);
}
bool AtomicFileWriter::name_unnamed() {
  const std::string source = descriptor_path(descriptor_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string path = candidate_name(replaced_, calls_);
    if (path.empty()) return fail("name", errno);
    // A link never replaces an existing name.
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_path_ = path;
      return true;
    }
    if (errno != EEXIST) return fail("name", errno);
  }
  return fail("name", EEXIST);
}

bool AtomicFileWriter::write(std::string_view text) {
  if (!is_open()) {
    error_ = "no file is open";
    return false;
  }
  pending_.append(text);
  if (pending_.size() < kWriteChunk) return true;
  return write_out();
}

bool AtomicFileWriter::write_line(std::string_view text) {
  return write(text) && write("\r\n");
}

bool AtomicFileWriter::write_out() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t written =
        calls_.write(descriptor_, pending_.data() + done, pending_.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail("write", errno);
    }
    if (written == 0) return fail("write", 0);
    done += static_cast<std::size_t>(written);
  }
  pending_.clear();
  return true;
}

bool AtomicFileWriter::commit() {
  if (!is_open()) {
    error_ = "no file is open";
    return false;
  }
  // The old file's rights go on after the last write, which clears the set-ID bits and file
  // capabilities. The contents reach the disk before the file takes the target's name, so a
  // power cut leaves the old file or the whole new one.
  bool ready = write_out();
  if (ready && replacing_) ready = take_on_replaced_attributes();
  if (ready && ::fsync(descriptor_) != 0) ready = fail("sync", errno);
  if (ready && temporary_path_.empty()) ready = name_unnamed();
  if (!ready) {
    discard();
    return false;
  }
  // The file about to take the target's name is no leftover. Killed between this and the
  // rename, the console leaves it unmarked, and it stays.
  ::fremovexattr(descriptor_, kOwnMark);
  if (!still_ours()) {
    error_ = "its temporary file was replaced";
    temporary_path_.clear();
    close_descriptor();
    return false;
  }
  // Something else may have taken the file's place while it was written, or it may have been
  // made one the rename is refused for.
  if (!replaces_a_regular_file() || !may_be_replaced()) {
    discard();
    return false;
  }
  if (::rename(temporary_path_.c_str(), replaced_.c_str()) != 0) {
    fail("rename", errno);
    discard();
    return false;
  }
  temporary_path_.clear();
  // Closed only now: the lock keeps other consoles off the file until it is renamed. Its
  // contents are on the disk already, so closing has nothing left to report.
  close_descriptor();
  flush_folder(replaced_);
  return true;
}

void AtomicFileWriter::discard() {
  // Removed while still locked, so no other console takes it for a leftover first.
  remove_named();
  close_descriptor();
  pending_.clear();
}

void AtomicFileWriter::close_descriptor() {
  if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

bool AtomicFileWriter::still_ours() const {
  struct stat seen {};
  return ::lstat(temporary_path_.c_str(), &seen) == 0 && S_ISREG(seen.st_mode) &&
         seen.st_dev == device_ && seen.st_ino == inode_;
}

void AtomicFileWriter::remove_named() {
  if (temporary_path_.empty()) return;
  // A name that no longer leads to the file created here is someone else's.
  if (still_ours()) ::unlink(temporary_path_.c_str());
  temporary_path_.clear();
}

}  // namespace ui
