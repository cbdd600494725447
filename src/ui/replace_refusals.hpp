#pragma once
// Which file a save replaces, and whether a rename may replace it: the parts of
// AtomicFileWriter that look at the target before anything is written.

#include <sys/stat.h>

#include <string>

namespace ui::file_writing {

// The folder a file is in, "." for a bare name.
std::string folder_of(const std::string& file);
bool same_file(const struct stat& one, const struct stat& other);
// The file the target finally leads to: every symbolic link followed (a relative one from
// the link's own folder), so that the link stays and the file behind it is replaced; a
// dangling link leads to the file it names. 0 or why it cannot be followed.
int follow_links(const std::string& target, std::string& file);

}  // namespace ui::file_writing
