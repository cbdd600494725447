#include "ui/replace_refusals.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "ui/atomic_file_writer.hpp"

namespace ui {
namespace file_writing {

namespace fs = std::filesystem;

// Symbolic links followed from the target before giving up, as the system itself does.
constexpr int kLinkHops = 40;

std::string folder_of(const std::string& file) {
  const fs::path folder = fs::path(file).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

int follow_links(const std::string& target, std::string& file) {
  fs::path path(target);
  for (int hop = 0; hop <= kLinkHops; ++hop) {
    struct stat seen {};
    if (::lstat(path.c_str(), &seen) != 0 || !S_ISLNK(seen.st_mode)) {
      file = path.string();
      return 0;
    }
    std::error_code code;
    const fs::path leads_to = fs::read_symlink(path, code);
    if (code) return code.value();
    path = leads_to.is_absolute() ? leads_to : path.parent_path() / leads_to;
  }
  return ELOOP;
}

}  // namespace file_writing

namespace {

using file_writing::folder_of;
using file_writing::same_file;

struct FileFlags {
  bool append_only = false;
  bool immutable = false;
  bool mounted_on = false;
};

// What the system asks of a file or folder before it lets a rename take or give away a name
// there. statx tells without opening it; where it does not know, the flags are asked of the
// open file, which is opened only when it is a regular file or a folder.
FileFlags flags_of(const std::string& file) {
  struct statx seen {};
  if (::statx(AT_FDCWD, file.c_str(), 0, STATX_BASIC_STATS, &seen) != 0) return {};
  const auto has = [&seen](std::uint64_t attribute) {
    return (seen.stx_attributes & attribute) != 0;
  };
  FileFlags flags{has(STATX_ATTR_APPEND), has(STATX_ATTR_IMMUTABLE), has(STATX_ATTR_MOUNT_ROOT)};
  constexpr std::uint64_t kFlagsKnown = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  if ((seen.stx_attributes_mask & kFlagsKnown) == kFlagsKnown) return flags;
  const bool folder = S_ISDIR(seen.stx_mode);
  if (!folder && !S_ISREG(seen.stx_mode)) return flags;
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                                                  (folder ? O_DIRECTORY : O_NOFOLLOW));
  if (descriptor < 0) return flags;
  int inode_flags = 0;
  if (::ioctl(descriptor, FS_IOC_GETFLAGS, &inode_flags) == 0) {
    flags.append_only = (inode_flags & FS_APPEND_FL) != 0;
    flags.immutable = (inode_flags & FS_IMMUTABLE_FL) != 0;
  }
  ::close(descriptor);
  return flags;
}

// True also when the process cannot tell: the rename then decides.
bool has_effective_capability(int capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> sets{};
  if (::syscall(SYS_capget, &header, sets.data()) != 0) return true;
  const auto index = static_cast<std::size_t>(capability / 32);
  return ((sets.at(index).effective >> (capability % 32)) & 1U) != 0;
}

// A sticky folder lets only the file's owner, the folder's or a process with CAP_FOWNER
// replace a file in it; the file system user is the one the system checks.
bool sticky_folder_forbids(const struct stat& folder, const struct stat& file) {
  if ((folder.st_mode & S_ISVTX) == 0) return false;
  const auto user = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
  return user != file.st_uid && user != folder.st_uid && !has_effective_capability(CAP_FOWNER);
}

}  // namespace

bool AtomicFileWriter::replaces_a_regular_file() {
  struct stat at_name {};
  if (!links_followed_ && ::lstat(target_.c_str(), &at_name) == 0 && S_ISLNK(at_name.st_mode)) {
    error_ = "a symbolic link is at its name, which this save does not follow";
    return false;
  }
  // What the target leads to through every link, the system's own (/proc/self/fd/0) too.
  struct stat led_to {};
  struct stat named {};
  const bool leads_somewhere = ::stat(target_.c_str(), &led_to) == 0;
  const bool replaces = ::lstat(replaced_.c_str(), &named) == 0;
  const struct stat& found = leads_somewhere ? led_to : named;
  if ((leads_somewhere || replaces) && !S_ISREG(found.st_mode)) {
    error_ = replaces && replaced_ != target_
                 ? "it leads to " + replaced_ + ", which is not a regular file"
                 : std::string("not a regular file");
    return false;
  }
  // A file reached through a link of the system's own may have no name to replace (a deleted
  // file's "/tmp/x (deleted)").
  if (leads_somewhere && !(replaces && same_file(led_to, named))) {
    error_ = "its links end in a file that has no name to replace";
    return false;
  }
  replacing_ = replaces;
  if (replaces) replaced_status_ = named;
  return true;
}

std::string AtomicFileWriter::replaced_file_subject() const {
  return replaced_ == target_ ? std::string("it") : "it leads to " + replaced_ + ", which";
}

bool AtomicFileWriter::may_be_replaced() {
  const std::string folder = folder_of(replaced_);
  const FileFlags folder_flags = flags_of(folder);
  if (folder_flags.append_only || folder_flags.immutable) {
    const std::string whose =
        replaced_ == target_ ? std::string("its") : "it leads to " + replaced_ + ", whose";
    error_ = whose + " folder is " + (folder_flags.immutable ? "immutable" : "append-only") +
             ", so no file in it can be replaced";
    return false;
  }
  if (!replacing_) return true;
  const FileFlags flags = flags_of(replaced_);
  const char* refusal = flags.immutable     ? " is immutable, so it cannot be replaced"
                        : flags.append_only ? " is append-only, so it cannot be replaced"
                        : flags.mounted_on
                            ? " has another file mounted on it, so it cannot be replaced"
                            : nullptr;
  struct stat folder_status {};
  if (refusal == nullptr && ::stat(folder.c_str(), &folder_status) == 0 &&
      sticky_folder_forbids(folder_status, replaced_status_)) {
    refusal = " is another user's file in a sticky folder, where only its owner may replace it";
  }
  if (refusal == nullptr) return true;
  error_ = replaced_file_subject() + refusal;
  return false;
}
}  // namespace ui
