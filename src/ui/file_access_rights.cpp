#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/atomic_file_writer.hpp"
#include "ui/file_leftovers.hpp"

namespace ui {
namespace {

using file_writing::kOwnMark;

constexpr mode_t kPermissionBits = 07777;
// The extended attributes that carry rights.
constexpr const char* kAccessControlList = "system.posix_acl_access";
constexpr const char* kCapabilities = "security.capability";
// The access control list as the system stores it: a version word, then entries of a tag and
// permissions (16 bits each) and an ID (32 bits), little-endian.
constexpr std::size_t kListHeader = 4;
constexpr std::size_t kListEntry = 8;

// The names of the file's extended attributes (its access control list among them); none
// where the file system keeps none.
std::vector<std::string> attribute_names(const std::string& file) {
  std::string list;
  while (true) {
    const ssize_t size = ::llistxattr(file.c_str(), nullptr, 0);
    if (size <= 0) return {};
    list.assign(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::llistxattr(file.c_str(), list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    // A list that grew between the two calls is asked for again.
    if (errno != ERANGE) return {};
  }
  std::vector<std::string> names;
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = std::min(list.find('\0', start), list.size());
    names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::optional<std::string> attribute_value(const std::string& file, const std::string& name) {
  while (true) {
    const ssize_t size = ::lgetxattr(file.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::lgetxattr(file.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

std::uint16_t list_word(const std::string& list, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(list[at]) |
                                    static_cast<unsigned char>(list[at + 1]) << 8U);
}

// The list for a file whose owning group is no longer the one it was made for: the owning
// group's entry keeps only what the others and every named group may do, so that a member
// of the new group gains nothing whichever entry applied to them before. The users' entries
// and the mask stay. Nothing for a list of a form not known.
std::optional<std::string> list_for_another_group(std::string list) {
  if (list.size() < kListHeader || (list.size() - kListHeader) % kListEntry != 0 ||
      list_word(list, 0) != POSIX_ACL_XATTR_VERSION || list_word(list, 2) != 0) {
    return std::nullopt;
  }
  std::uint16_t allowed = ACL_READ | ACL_WRITE | ACL_EXECUTE;
  for (std::size_t at = kListHeader; at < list.size(); at += kListEntry) {
    const std::uint16_t tag = list_word(list, at);
    if (tag == ACL_GROUP || tag == ACL_OTHER) allowed &= list_word(list, at + 2);
  }
  for (std::size_t at = kListHeader; at < list.size(); at += kListEntry) {
    if (list_word(list, at) != ACL_GROUP_OBJ) continue;
    const auto permissions = static_cast<std::uint16_t>(list_word(list, at + 2) & allowed);
    list[at + 2] = static_cast<char>(permissions & 0xFFU);
    list[at + 3] = static_cast<char>(permissions >> 8U);
  }
  return list;
}

}  // namespace

bool AtomicFileWriter::take_on_replaced_attributes() {
  const struct stat& old = replaced_status_;
  struct stat own {};
  if (::fstat(descriptor_, &own) != 0) return fail("owner", errno);
  // Owner and group where the system lets the process set them. Often the group alone is
  // allowed, and an owner with no ID in the process's user namespace cannot be set at all
  // (EINVAL there, not EPERM): whatever the refusal, the save goes on with what could be
  // kept, and the rights below narrowed to it.
  if (own.st_uid != old.st_uid || own.st_gid != old.st_gid) {
    if (::fchown(descriptor_, old.st_uid, old.st_gid) != 0) {
      ::fchown(descriptor_, static_cast<uid_t>(-1), old.st_gid);
    }
    if (::fstat(descriptor_, &own) != 0) return fail("owner", errno);
  }
  const bool owner_kept = own.st_uid == old.st_uid;
  const bool group_kept = own.st_gid == old.st_gid;
  mode_t mode = old.st_mode & kPermissionBits;
  // A set-ID bit runs the file as its owner or group, so it never passes to someone else's.
  if (!owner_kept) mode &= ~S_ISUID;
  if (!group_kept) mode &= ~S_ISGID;
  const AccessList list = copy_extended_attributes(owner_kept, group_kept);
  // Without its access control list the group bits (then its mask) would be the owning
  // group's rights: they go, so that no one gains what the list did not give.
  if (list == AccessList::not_copied) mode &= ~S_IRWXG;
  // The group's bits were given to the old group. The saver's group gets only what its
  // members had before as others, who are all but the owner and the old group.
  if (list == AccessList::none && !group_kept) {
    mode &= ~S_IRWXG | static_cast<mode_t>((mode & S_IRWXO) << 3U);
  }
  // Last: an access control list sets the mode, and the mode sets the list's mask.
  if (::fchmod(descriptor_, mode) != 0) return fail("mode", errno);
  return true;
}

AtomicFileWriter::AccessList AtomicFileWriter::copy_extended_attributes(bool owner_kept,
                                                                        bool group_kept) {
  std::optional<AccessList> list;
  for (const std::string& name : attribute_names(replaced_)) {
    if (name == kOwnMark) continue;
    // File capabilities are the owner's grant, as the set-user-ID bit is.
    if (name == kCapabilities && !owner_kept) continue;
    const bool is_list = name == kAccessControlList;
    std::optional<std::string> value = attribute_value(replaced_, name);
    if (is_list && value && !group_kept) value = list_for_another_group(*value);
    // One the process may not read or the file system does not take is passed over.
    const bool copied = value.has_value() && ::fsetxattr(descriptor_, name.c_str(), value->data(),
                                                         value->size(), 0) == 0;
    if (is_list) list = copied ? AccessList::copied : AccessList::not_copied;
  }
  if (list) return *list;
  // A list the new file took from its folder's default would give rights the old file's
  // owner never gave.
  const bool none_taken = ::fremovexattr(descriptor_, kAccessControlList) == 0 ||
                          errno == ENODATA || errno == EOPNOTSUPP;
  return none_taken ? AccessList::none : AccessList::not_copied;
}

}  // namespace ui
