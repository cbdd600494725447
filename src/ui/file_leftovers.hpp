#pragma once
// The temporary files of AtomicFileWriter beside the file they replace: their fresh names,
// the lock and mark that tell a living writer's file and a killed console's leftover from
// a file of the user's, and the removal of leftovers.

#include <string>
#include <vector>

#include "ui/atomic_file_writer.hpp"

namespace ui::file_writing {

// Marks a temporary file as the console's own while it may be left behind: its inode number,
// so that neither a file of the user's that merely has such a name nor a copy of a leftover
// is taken for one.
inline constexpr const char* kOwnMark = "user.ecu-console.temporary";

// "<file's name>.<12 hex digits>.tmp" beside the file, or "" when no random bits could be
// had. The bits are read afresh for every name: no state is shared between threads, and a
// forked process does not draw the names its parent draws.
std::string candidate_name(const std::string& file, const AtomicFileWriter::SystemCalls& calls);
// A writer holds a lock on its temporary file for as long as it lives, so that another
// console can tell a file still being written from one left by a console that was killed.
// False only when someone else holds it; where the file system has no locks at all, nobody
// can take the file from its writer either.
bool hold(int descriptor);
// Removes the leftovers of the file's own naming; the names of the files of that naming that
// stay although no living writer holds them, which nothing proves the console's (where the
// file system keeps no mark, none is). Only regular files are opened: a device never is.
std::vector<std::string> remove_leftovers(const std::string& file);
// The sentence that names the files of the writer's temporary naming that stay; `maker` is
// the program that would have left them ("the console").
std::string kept_files_notice(const std::vector<std::string>& kept, const std::string& maker);

}  // namespace ui::file_writing
