#pragma once
// Holds what code writes to one field or grid cell (its text, its back colour) while a write
// of it to the controller is out, so that the echo is shown once it is in, or dropped when it
// would change a text the user is typing into.

#include "ui/control.hpp"
#include "ui/grid.hpp"

namespace ui {

class WriteHold {
 public:
  explicit WriteHold(TextBox& box);
  WriteHold(Grid& grid, int row, int col);
  // Drops what is still held.
  ~WriteHold();
  WriteHold(const WriteHold&) = delete;
  WriteHold& operator=(const WriteHold&) = delete;

  // Forgets what was written so far; the hold goes on.
  void forget() { writes_ = {}; }
  // Ends the hold and, when `show`, writes what came during it: the last text, then the last
  // back colour, as they came.
  void end(bool show);

 private:
  void hold(HeldWrites* into);

  TextBox* box_ = nullptr;
  Grid* grid_ = nullptr;
  int row_ = 0;
  int col_ = 0;
  HeldWrites writes_;
  bool holding_ = true;
};

}  // namespace ui
