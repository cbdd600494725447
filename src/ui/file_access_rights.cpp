#include "ui/file_access_rights.hpp"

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
#include <string_view>
#include <vector>

#include "ui/atomic_file_writer.hpp"
#include "ui/file_leftovers.hpp"

namespace ui {
namespace {

using file_writing::kOwnMark;

// The extended attributes that carry rights.
constexpr const char* kAccessControlList = "system.posix_acl_access";
constexpr const char* kCapabilities = "security.capability";
// The access control list as the system stores it: a version word, then entries of a tag and
// permissions (16 bits each) and an ID (32 bits), little-endian.
constexpr std::size_t kListHeader = 4;
constexpr std::size_t kListEntry = 8;
constexpr std::uint16_t kAllPermissions = ACL_READ | ACL_WRITE | ACL_EXECUTE;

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

std::uint16_t word_at(std::string_view list, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(list[at]) |
                                    static_cast<unsigned char>(list[at + 1]) << 8U);
}

std::uint32_t id_at(std::string_view list, std::size_t at) {
  return word_at(list, at) | static_cast<std::uint32_t>(word_at(list, at + 2)) << 16U;
}

bool is_known_tag(std::uint16_t tag) {
  return tag == ACL_USER_OBJ || tag == ACL_USER || tag == ACL_GROUP_OBJ || tag == ACL_GROUP ||
         tag == ACL_MASK || tag == ACL_OTHER;
}

mode_t bits(std::uint16_t owner, std::uint16_t group, std::uint16_t others) {
  return static_cast<mode_t>(owner) << 6U | static_cast<mode_t>(group) << 3U | others;
}

void append_word(std::string& list, std::uint32_t word, int bytes) {
  for (int k = 0; k < bytes; ++k) list += static_cast<char>((word >> (8 * k)) & 0xFFU);
}

// Whether the file takes the list; where it does, the list also set the mode's bits.
bool set_list(int descriptor, const std::string& list) {
  return ::fsetxattr(descriptor, kAccessControlList, list.data(), list.size(), 0) == 0;
}

// False when a list stays on the file (one it took from its folder's default, say).
bool remove_list(int descriptor) {
  return ::fremovexattr(descriptor, kAccessControlList) == 0 || errno == ENODATA ||
         errno == EOPNOTSUPP;
}

}  // namespace

namespace file_writing {

AccessRights AccessRights::of_mode(mode_t mode) {
  AccessRights rights;
  rights.entries_ = {{ACL_USER_OBJ, static_cast<std::uint16_t>((mode >> 6U) & 7U), kNoId},
                     {ACL_GROUP_OBJ, static_cast<std::uint16_t>((mode >> 3U) & 7U), kNoId},
                     {ACL_OTHER, static_cast<std::uint16_t>(mode & 7U), kNoId}};
  return rights;
}

std::optional<AccessRights> AccessRights::of_list(std::string_view stored) {
  if (stored.size() < kListHeader || (stored.size() - kListHeader) % kListEntry != 0 ||
      id_at(stored, 0) != POSIX_ACL_XATTR_VERSION) {
    return std::nullopt;
  }
  AccessRights rights;
  for (std::size_t at = kListHeader; at < stored.size(); at += kListEntry) {
    const std::uint16_t tag = word_at(stored, at);
    const std::uint16_t permissions = word_at(stored, at + 2);
    const bool named = tag == ACL_USER || tag == ACL_GROUP;
    if (!is_known_tag(tag) || permissions > kAllPermissions) return std::nullopt;
    rights.set(tag, named ? id_at(stored, at + 4) : kNoId, permissions);
  }
  const Entry* owner = rights.find(ACL_USER_OBJ);
  const Entry* others = rights.find(ACL_OTHER);
  if (owner == nullptr || rights.find(ACL_GROUP_OBJ) == nullptr || others == nullptr) {
    return std::nullopt;
  }
  // The system reads no list whose mask is empty: the mode's bits alone apply.
  if (const Entry* mask = rights.find(ACL_MASK); mask != nullptr && mask->permissions == 0) {
    return of_mode(bits(owner->permissions, 0, others->permissions));
  }
  return rights;
}

AccessRights AccessRights::for_new_owners(uid_t old_owner, gid_t old_group, bool owner_kept,
                                          bool group_kept) const {
  AccessRights rights = *this;
  if (!owner_kept && old_owner != 0) {
    rights.set(ACL_USER, old_owner, find(ACL_USER_OBJ)->permissions);
  }
  if (!group_kept) {
    const std::uint16_t old_group_may = find(ACL_GROUP_OBJ)->permissions;
    // A member of the saver's group was one of the others, of the old group or of a named
    // group, and may be all of them: the new owning group keeps what each of those gave.
    std::uint16_t everyone_may = old_group_may & find(ACL_OTHER)->permissions;
    for (const Entry& entry : entries_) {
      if (entry.tag == ACL_GROUP) everyone_may &= entry.permissions;
    }
    const Entry* named_before = find(ACL_GROUP, old_group);
    rights.set(ACL_GROUP, old_group,
               old_group_may | (named_before ? named_before->permissions : 0));
    rights.set(ACL_GROUP_OBJ, kNoId, everyone_may);
  }
  // A list that names someone needs a mask; one made from the mode gives the named entries
  // all they hold. The system reads no list whose mask is empty, so where they hold nothing
  // the mask is the others' bits, which widen none of them.
  if (!rights.fits_the_mode() && rights.find(ACL_MASK) == nullptr) {
    std::uint16_t mask = 0;
    for (const Entry& entry : rights.entries_) {
      if (entry.tag == ACL_USER || entry.tag == ACL_GROUP_OBJ || entry.tag == ACL_GROUP) {
        mask |= entry.permissions;
      }
    }
    rights.set(ACL_MASK, kNoId, mask != 0 ? mask : find(ACL_OTHER)->permissions);
  }
  return rights;
}

bool AccessRights::fits_the_mode() const {
  return entries_.size() == 3;
}

std::string AccessRights::stored() const {
  std::string list;
  append_word(list, POSIX_ACL_XATTR_VERSION, 4);
  for (const Entry& entry : entries_) {
    append_word(list, entry.tag, 2);
    append_word(list, entry.permissions, 2);
    append_word(list, entry.id, 4);
  }
  return list;
}

mode_t AccessRights::mode_with_list() const {
  const Entry* mask = find(ACL_MASK);
  return bits(find(ACL_USER_OBJ)->permissions, (mask ? mask : find(ACL_GROUP_OBJ))->permissions,
              find(ACL_OTHER)->permissions);
}

mode_t AccessRights::mode_without_list() const {
  const Entry* mask = find(ACL_MASK);
  const std::uint16_t masked = mask ? mask->permissions : kAllPermissions;
  std::uint16_t every_named_user_may = kAllPermissions;
  std::uint16_t every_named_group_may = kAllPermissions;
  for (const Entry& entry : entries_) {
    if (entry.tag == ACL_USER) every_named_user_may &= entry.permissions & masked;
    if (entry.tag == ACL_GROUP) every_named_group_may &= entry.permissions & masked;
  }
  // A named user may be in the owning group; a named user or group member is one of the
  // others unless in that group.
  return bits(find(ACL_USER_OBJ)->permissions,
              find(ACL_GROUP_OBJ)->permissions & masked & every_named_user_may,
              find(ACL_OTHER)->permissions & every_named_user_may & every_named_group_may);
}

const AccessRights::Entry* AccessRights::find(std::uint16_t tag, std::uint32_t id) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.tag == tag && entry.id == id;
  });
  return found == entries_.end() ? nullptr : &*found;
}

void AccessRights::set(std::uint16_t tag, std::uint32_t id, std::uint16_t permissions) {
  const auto place = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.tag > tag || (entry.tag == tag && entry.id >= id);
  });
  if (place != entries_.end() && place->tag == tag && place->id == id) {
    place->permissions = permissions;
  } else {
    entries_.insert(place, {tag, permissions, id});
  }
}

}  // namespace file_writing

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
  mode_t special = old.st_mode & (S_ISUID | S_ISGID | S_ISVTX);
  // A set-ID bit runs the file as its owner or group, so it never passes to someone else's.
  if (!owner_kept) special &= ~S_ISUID;
  if (!group_kept) special &= ~S_ISGID;
  copy_extended_attributes(owner_kept);
  const mode_t permissions = take_on_access_rights(owner_kept, group_kept);
  // Last: an access control list sets the mode, and the mode sets the list's mask.
  if (::fchmod(descriptor_, special | permissions) != 0) return fail("mode", errno);
  return true;
}

void AtomicFileWriter::copy_extended_attributes(bool owner_kept) {
  for (const std::string& name : attribute_names(replaced_)) {
    if (name == kOwnMark || name == kAccessControlList) continue;
    // File capabilities are the owner's grant, as the set-user-ID bit is.
    if (name == kCapabilities && !owner_kept) continue;
    // One the process may not read or the file system does not take is passed over.
    if (const std::optional<std::string> value = attribute_value(replaced_, name)) {
      ::fsetxattr(descriptor_, name.c_str(), value->data(), value->size(), 0);
    }
  }
}

mode_t AtomicFileWriter::take_on_access_rights(bool owner_kept, bool group_kept) {
  const struct stat& old = replaced_status_;
  const std::optional<std::string> stored = attribute_value(replaced_, kAccessControlList);
  // Where nothing changed hands the list is copied as it is, entries an empty mask holds
  // asleep and forms not known alike.
  if (stored && owner_kept && group_kept && set_list(descriptor_, *stored)) {
    return old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
  }
  const std::optional<file_writing::AccessRights> rights =
      stored ? file_writing::AccessRights::of_list(*stored)
             : file_writing::AccessRights::of_mode(old.st_mode);
  // Nothing tells who had which right: only the owner keeps any.
  if (!rights) {
    remove_list(descriptor_);
    return old.st_mode & S_IRWXU;
  }
  const file_writing::AccessRights taken =
      rights->for_new_owners(old.st_uid, old.st_gid, owner_kept, group_kept);
  if (!taken.fits_the_mode() && set_list(descriptor_, taken.stored())) {
    return taken.mode_with_list();
  }
  // The mode says it all, the file system takes no list, or the list names someone with no ID
  // in the process's user namespace. A list the new file took from its folder's default would give
  // rights the old file's owner never gave; one that cannot be removed keeps its named entries,
  // which the group bits (its mask) then close.
  const mode_t without_list = taken.mode_without_list();
  return remove_list(descriptor_) ? without_list : without_list & ~S_IRWXG;
}

}  // namespace ui
