#pragma once
// Who may read, write or run a file, as its access control list says or, without one, its
// mode; and the rights a file takes on when a save cannot keep its owner or its group, so
// that no one gains a right by the save.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::file_writing {

class AccessRights {
 public:
  // The rights of a file without a list: its owner's, its group's and the others' bits.
  static AccessRights of_mode(mode_t mode);
  // The rights of a list as the system stores it; nothing for a form not known.
  static std::optional<AccessRights> of_list(std::string_view stored);

  // The rights for the same file under the saver's owner or group where the old ones could
  // not be kept. The old owner (unless root, whose rights hang on no entry) and the old group
  // are named with what they had, so that they keep it and the others' rights stay as they
  // were; the saver's group gets only what its members had whichever entry applied to them
  // (the others', the old group's, each named group's).
  [[nodiscard]] AccessRights for_new_owners(uid_t old_owner, gid_t old_group, bool owner_kept,
                                            bool group_kept) const;
  // True when the mode says it all: no one is named and there is no mask.
  [[nodiscard]] bool fits_the_mode() const;
  // The list as the system stores it.
  [[nodiscard]] std::string stored() const;
  // The permission bits of a file that carries the list (the group's are the mask).
  [[nodiscard]] mode_t mode_with_list() const;
  // The permission bits that give no one more than the list did, for a file that cannot carry
  // it: each user and group it names then falls to the owning group's bits or the others'.
  [[nodiscard]] mode_t mode_without_list() const;

 private:
  static constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  struct Entry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
  };

  // The entry of the tag and ID; a tag that names no one has the ID -1.
  [[nodiscard]] const Entry* find(std::uint16_t tag, std::uint32_t id = kNoId) const;
  void set(std::uint16_t tag, std::uint32_t id, std::uint16_t permissions);

  std::vector<Entry> entries_;  // in the order the system keeps: by tag, then by ID
};

}  // namespace ui::file_writing
