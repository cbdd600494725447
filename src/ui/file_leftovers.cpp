#include "ui/file_leftovers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "ui/replace_refusals.hpp"

namespace ui {
namespace file_writing {
namespace {

namespace fs = std::filesystem;

// Leaves room for the suffix within the longest name a folder entry can have.
constexpr std::size_t kLongestNameStem = 200;
// "<stem>.<12 hex digits>.tmp"
constexpr std::size_t kNameDigits = 12;
constexpr std::string_view kNameEnd = ".tmp";
// A folder full of files that look like leftovers still gives a message one can read.
constexpr std::size_t kKeptNamesShown = 5;

std::string name_stem(const std::string& file) {
  return fs::path(file).filename().string().substr(0, kLongestNameStem);
}

// Exactly the names candidate_name gives for the file whose name stem this is.
bool is_temporary_name_of(std::string_view entry, std::string_view stem) {
  if (entry.size() != stem.size() + 1 + kNameDigits + kNameEnd.size() || !entry.starts_with(stem) ||
      entry[stem.size()] != '.' || !entry.ends_with(kNameEnd)) {
    return false;
  }
  const std::string_view digits = entry.substr(stem.size() + 1, kNameDigits);
  return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A lock of the open file itself (not of the process), so it tells two writers in one
// process apart too, and holds over NFS.
bool lock(int descriptor, short kind) {
  struct flock range {};
  range.l_type = kind;
  range.l_whence = SEEK_SET;  // from the start to the end, however the file grows
  return ::fcntl(descriptor, F_OFD_SETLK, &range) == 0;
}

// The mark that only a writer puts on its temporary file, for this very file.
bool marked_as_own(int descriptor, ino_t inode) {
  std::array<char, 32> mark{};
  const ssize_t size = ::fgetxattr(descriptor, kOwnMark, mark.data(), mark.size());
  return size > 0 &&
         std::string_view(mark.data(), static_cast<std::size_t>(size)) == std::to_string(inode);
}

enum class Found { removed, in_use, kept };

// A regular file of the console's temporary naming, opened: removed when no living writer
// holds it and it bears the console's mark for itself (a console killed between naming and
// renaming left it), and only while the name still leads to the file locked.
Found clean_up(int folder_descriptor, const char* name, const struct stat& named, int descriptor) {
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 || !same_file(opened, named)) return Found::in_use;
  if (!lock(descriptor, F_RDLCK)) {
    return errno == EAGAIN || errno == EACCES ? Found::in_use : Found::kept;
  }
  struct stat again {};
  if (!marked_as_own(descriptor, opened.st_ino) ||
      ::fstatat(folder_descriptor, name, &again, AT_SYMLINK_NOFOLLOW) != 0 ||
      !same_file(again, opened)) {
    return Found::kept;
  }
  return ::unlinkat(folder_descriptor, name, 0) == 0 ? Found::removed : Found::kept;
}

}  // namespace

std::string candidate_name(const std::string& file, const AtomicFileWriter::SystemCalls& calls) {
  std::uint64_t bits = 0;
  ssize_t got = 0;
  do {
    got = calls.random_bits(&bits, sizeof bits, 0);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof bits)) return {};
  std::array<char, 16> digits{};
  std::snprintf(digits.data(), digits.size(), "%012llx",
                static_cast<unsigned long long>(bits & 0xFFFFFFFFFFFFULL));
  return (fs::path(file).parent_path() / (name_stem(file) + '.' + digits.data() + ".tmp")).string();
}

bool hold(int descriptor) {
  return lock(descriptor, F_WRLCK) || (errno != EAGAIN && errno != EACCES);
}

std::vector<std::string> remove_leftovers(const std::string& file) {
  DIR* folder = ::opendir(folder_of(file).c_str());
  if (folder == nullptr) return {};
  const int folder_descriptor = ::dirfd(folder);
  const std::string stem = name_stem(file);
  std::vector<std::string> kept;
  while (const dirent* entry = ::readdir(folder)) {
    const char* name = entry->d_name;
    if (!is_temporary_name_of(name, stem)) continue;
    struct stat named {};
    if (::fstatat(folder_descriptor, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode)) {
      continue;
    }
    const int descriptor =
        ::openat(folder_descriptor, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const Found found =
        descriptor < 0 ? Found::kept : clean_up(folder_descriptor, name, named, descriptor);
    if (descriptor >= 0) ::close(descriptor);
    if (found == Found::kept) kept.push_back((fs::path(file).parent_path() / name).string());
  }
  ::closedir(folder);
  std::sort(kept.begin(), kept.end());
  return kept;
}

std::string kept_files_notice(const std::vector<std::string>& kept, const std::string& maker) {
  if (kept.empty()) return {};
  std::string names;
  for (std::size_t k = 0; k < std::min(kept.size(), kKeptNamesShown); ++k) {
    names += (k == 0 ? "" : ", ") + kept[k];
  }
  if (kept.size() > kKeptNamesShown) {
    names += " and " + std::to_string(kept.size() - kKeptNamesShown) + " more";
  }
  return kept.size() == 1
             ? "Left as it is, as nothing shows that " + maker + " made it: " + names +
                   ". A save that was cut short leaves such a file; remove it if it is not yours."
             : "Left as they are, as nothing shows that " + maker + " made them: " + names +
                   ". A save that was cut short leaves such files; remove those that are not "
                   "yours.";
}

}  // namespace file_writing

std::string with_notice(const std::string& message, const std::string& notice) {
  if (notice.empty() || message.empty()) return message + notice;
  return message + "\n" + notice;
}

std::string written_notice(const std::string& file, const std::string& notice) {
  return notice.empty() ? std::string() : with_notice(file + " is written.", notice);
}

void AtomicFileWriter::mark_as_own() {
  const std::string inode = std::to_string(inode_);
  // Where the file system refuses it, a leftover of this file stays.
  ::fsetxattr(descriptor_, file_writing::kOwnMark, inode.data(), inode.size(), 0);
}

}  // namespace ui
