#pragma once
// The simulated controller's calibration file: the calibration a program kept between runs.
// Text, one line each: a first line naming the format and its version, the memory in lines
// of 32 bytes ("memory 0100 " and 64 hex digits; a line left out is all zeros), each setting
// block ("setting 21 " and its payload in hex), and a last line "end " with an 8-digit
// checksum of everything before it, so a file cut short or changed is seen as damaged.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/calibration.hpp"

namespace sim {

// The file's whole text for a calibration.
std::string calibration_file_text(const Calibration& calibration);

struct LoadedCalibration {
  Calibration calibration;
  // What the program reports: the file read, why the starting calibration was taken, or why
  // the path is refused.
  std::string message;
  // False when a damaged file could not be put aside, so saving would replace it.
  bool may_save = true;
  // The path leads to no regular file (a folder, a fifo, a device, a socket): nothing was
  // read, opened in a way that could wait, or renamed, and the program does not start.
  bool refused = false;
  // The file was damaged and is kept under another name now.
  bool put_aside = false;
};

// The calibration in the file at `path`. A missing file gives the starting calibration; so
// does a damaged one, which is first renamed to its own name + ".damaged" (".damaged.2" and
// on, the first name nothing has) so nothing is lost: the name of the file the symbolic links
// at `path` lead to, which stay as they are.
// Settings the file lacks keep their starting values.
LoadedCalibration load_calibration_file(const std::string& path);

// How a save went.
struct SaveReport {
  std::string problem;  // why it failed; empty once saved
  std::string notice;   // the file writer's notice of leftovers it left as they are, if any
  // The file held these very bytes already, so nothing was written.
  bool unchanged = false;
};

// Writes the file under a temporary name and renames it over `path`; a symbolic link at
// `path` is refused, never written through.
SaveReport save_calibration_file(const std::string& path, const Calibration& calibration);

// Steps of a start and of a save where a test may act, to start a second program in the gap
// the folder's lock closes: after a save's rename, before the new file is locked; and when a
// start finds the folder locked, before it waits.
struct HeldFileSeams {
  std::function<void()> renamed;
  std::function<void()> folder_busy;
};

// The one calibration file a program works on for as long as it runs: the file its path leads
// to at the start (links followed, folder named by its real name), read, put aside when
// damaged and saved under that file's own name, whatever the path's links lead to later.
// A program that saves holds an exclusive lock of that file itself (flock), so that a second
// program on it is refused whatever name it takes (a symbolic or a hard link, "sub/../"), and
// no lock file is left to go stale: the system drops the lock however the program ends.
// As every save renames a new file over the old one, the lock moves on to each new file while
// the folder is locked (a lock of the folder for those few steps, which every program takes
// before it takes a file), so no second program takes the new file first. A missing or
// damaged file is therefore saved at once, from the starting calibration, to have a file to
// lock. A save refused for a cause that may pass (no space or inode left, a folder of the
// user's own made read-only) is tried again at each save, the file locked meanwhile where
// there is one (a missing file is made, and locked, by the first save that works); one
// refused for a lasting cause (another user's folder it may not write, a read-only mount, an
// immutable file) leaves the file read without a lock and never written. A file put at the
// name with exactly the text held (a copy put back, `sed -i`, `install`, a restore) is taken
// as the file held, and locked, at the next save. Once the name leads elsewhere than to the file
// held (a symbolic link, a file with other text, the file written over by something else), nothing
// more is saved there, and the file stays locked.
class HeldCalibrationFile {
 public:
  explicit HeldCalibrationFile(const std::string& path, HeldFileSeams seams = {});
  ~HeldCalibrationFile();
  HeldCalibrationFile(const HeldCalibrationFile&) = delete;
  HeldCalibrationFile& operator=(const HeldCalibrationFile&) = delete;

  // The program does not start: the path leads to no regular file, to no folder, or to a
  // file another program holds. The only message says why.
  [[nodiscard]] bool refused() const { return refused_; }
  // False: save() is never called, for a lasting cause; the messages and never_saved() say why.
  [[nodiscard]] bool saves() const { return saves_; }
  [[nodiscard]] const std::string& never_saved() const { return never_saved_; }
  // What the start found, a line each, for the program to report.
  [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }
  // The messages say it cannot be saved now and is tried again.
  [[nodiscard]] bool not_saved_at_start() const { return not_saved_at_start_; }
  [[nodiscard]] const Calibration& calibration() const { return calibration_; }
  // The file itself, as the messages name it.
  [[nodiscard]] const std::string& file() const { return file_; }

  // Saves over the file, and holds the new one; writes nothing where the file held has this
  // text already. Refused from then on once the name leads elsewhere (the file was replaced
  // by other text, written over, or linked elsewhere while this program ran, or taken by
  // another program) and while its folder is not the one it started in.
  // The writer's notice only when it differs from the last one given out.
  SaveReport save(const Calibration& calibration);

 private:
  enum class Taken { held, missing, in_use, failed };
  // What the file's name leads to now, beside the file held.
  enum class Name { held, missing, link, written_over, replaced, in_use, failed };
  // Holds the lock of the file the name leads to now: it is held already, or taken from
  // nobody. `error` says why it failed.
  Taken take_file(int& error);
  // Takes a file put at the name with the text held as the file held.
  Name name_now(int& error);
  // Reads the file under its lock, putting it aside when damaged. `not_saved_now`: why the
  // writer is refused at the start, for a cause that may pass.
  void start_saving(const std::string& path, const std::string& not_saved_now);
  // Saves the starting calibration where there is no file, and holds the new file.
  void start_new_file(const std::string& path);
  // Never saved from now on, `because` given at the end; not_kept() says so at once too.
  void never_save(const std::string& because);
  void not_kept(const std::string& because);
  // Says a save is refused at the start for a cause that may pass.
  void say_not_saved_now(const std::string& message);
  [[nodiscard]] std::string cannot_be_locked(int error) const;
  std::string new_notice(const std::string& notice);

  std::string file_;
  std::string folder_;
  dev_t folder_device_ = 0;
  ino_t folder_inode_ = 0;
  int folder_descriptor_ = -1;
  int file_descriptor_ = -1;
  HeldFileSeams seams_;
  bool refused_ = false;
  bool saves_ = false;
  bool not_saved_at_start_ = false;
  std::string never_saved_;
  // The text the held file had when it was read or written: any other means it was written
  // over.
  std::string held_text_;
  // The held file is damaged and could not be put aside at the start; it is at the next save.
  bool put_aside_later_ = false;
  // Why nothing more is saved there, once the name leads elsewhere.
  std::string gone_;
  std::vector<std::string> messages_;
  Calibration calibration_;
  std::string last_notice_;
};

}  // namespace sim
