/*
 * Sends a text box's or grid cell's writes into writes_ for as long as the hold lasts, and hands
 * them back to the control when end(true) is called.
 */
#include "ui/write_hold.hpp"

#include <utility>

namespace ui {

WriteHold::WriteHold(TextBox& box) : box_(&box) {
  hold(&writes_);
}

WriteHold::WriteHold(Grid& grid, int row, int col) : grid_(&grid), row_(row), col_(col) {
  hold(&writes_);
}

WriteHold::~WriteHold() {
  // The control keeps a pointer to writes_, which is why copying is deleted and a hold that was
  // never ended unhooks itself here.
  if (holding_) hold(nullptr);
}

void WriteHold::hold(HeldWrites* into) {
  if (box_ != nullptr) box_->hold_writes(into);
  if (grid_ != nullptr) grid_->hold_cell_writes(row_, col_, into);
}

void WriteHold::end(bool show) {
  if (!holding_) return;
  holding_ = false;
  hold(nullptr);
  if (!show) return;
  // Moved out first, so that what was held is written only once.
  HeldWrites writes = std::move(writes_);
  if (box_ != nullptr) {
    if (writes.text) box_->set_text(std::move(*writes.text));
    if (writes.back_colour) box_->set_back_colour(*writes.back_colour);
  } else if (grid_ != nullptr) {
    if (writes.text) grid_->set_cell_text(row_, col_, std::move(*writes.text));
    if (writes.back_colour) grid_->set_cell_back_colour(row_, col_, *writes.back_colour);
  }
}

}  // namespace ui
