/*
 * Cells sit in one row-major vector where slot(row, col) is row * cols_ + col, and resize rebuilds
 * that vector and the width and height lists. A write of a cell's text or back colour goes first
 * to the one held cell, if any, then through a bounds check, then past the cell's UserEdits, which
 * may refuse it. Only then does it mark a Property as changed and raise on_cell_change. The user
 * actions tell the reached cell's UserEdits before they raise their handlers.
 */
#include "ui/grid.hpp"

#include <algorithm>

namespace ui {

namespace {
constexpr float kDefaultColumnWidth = 600;
constexpr float kDefaultRowHeight = 255;
}  // namespace

// rows_ and cols_ start at 0, so the first resize moves no cells and treats every cell as new,
// which gives row 0 and column 0 their header colour.
Grid::Grid(Form& form, std::string name, int rows, int cols, int index)
    : Control(form, ControlKind::grid, std::move(name), index), rows_(0), cols_(0) {
  set_back_colour(colours::white);
  resize(rows, cols);
}

void Grid::resize(int rows, int cols) {
  // Sizes below 1 become 1, so rows_ - 1 and cols_ - 1 stay valid for the active-cell clamp:
  // resize(0, 5) gives 1 by 5.
  rows = std::max(1, rows);
  cols = std::max(1, cols);
  std::vector<Cell> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  for (int row = 0; row < std::min(rows, rows_); ++row) {
    for (int col = 0; col < std::min(cols, cols_); ++col) {
      cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) +
            static_cast<std::size_t>(col)] = std::move(cells_[slot(row, col)]);
    }
  }
  // Header cells wear the face colour of a button, data cells are white.
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      // Only cells new to the grid get the header colour; a kept header cell keeps whatever colour
      // code gave it.
      if ((row >= rows_ || col >= cols_) && (row == 0 || col == 0)) {
        cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) +
              static_cast<std::size_t>(col)]
            .back = colours::button_face;
      }
    }
  }
  cells_ = std::move(cells);
  // vector::resize fills only the appended entries, so kept columns and rows keep their sizes.
  column_widths_.resize(static_cast<std::size_t>(cols), kDefaultColumnWidth);
  row_heights_.resize(static_cast<std::size_t>(rows), kDefaultRowHeight);
  rows_ = rows;
  cols_ = cols;
  // On shrinking, the active cell is pulled inside: active (5, 2) in a grid cut to 4 rows becomes
  // (3, 2).
  active_row_ = std::min(active_row_, rows_ - 1);
  active_col_ = std::min(active_col_, cols_ - 1);
  changed(Property::layout);
}

bool Grid::contains(int row, int col) const {
  return row >= 0 && row < rows_ && col >= 0 && col < cols_;
}

std::size_t Grid::slot(int row, int col) const {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
         static_cast<std::size_t>(col);
}

// Off the grid, a function-local static empty string is returned, so the reference never dangles.
const std::string& Grid::cell_text(int row, int col) const {
  static const std::string none;
  return contains(row, col) ? cells_[slot(row, col)].text : none;
}

HeldWrites* Grid::held_writes(int row, int col) const {
  // With no hold, held_ is nullptr, so the answer is nullptr whatever the row asked.
  return row == held_row_ && col == held_col_ ? held_ : nullptr;
}

void Grid::hold_cell_writes(int row, int col, HeldWrites* into) {
  held_ = into;
  held_row_ = into != nullptr ? row : -1;
  held_col_ = into != nullptr ? col : -1;
}

UserEdits* Grid::cell_user_edits(int row, int col) {
  return contains(row, col) ? &cells_[slot(row, col)].edits : nullptr;
}

void Grid::forget_user_edits() {
  for (Cell& cell : cells_) cell.edits.forget();
}

void Grid::set_cell_text(int row, int col, std::string text) {
  write_cell(row, col, std::move(text), false);
}

void Grid::write_cell_text(int row, int col, std::string text) {
  write_cell(row, col, std::move(text), true);
}

void Grid::write_cell(int row, int col, std::string text, bool always) {
  // Held writes are diverted before the bounds check and before the cell's edits can refuse them.
  if (HeldWrites* held = held_writes(row, col)) {
    held->text = std::move(text);
    return;
  }
  if (!contains(row, col)) return;
  auto& cell = cells_[slot(row, col)];
  // When the cell's edits take no code writes for its back colour, the write is dropped and no
  // event is raised.
  if (!cell.edits.takes_code_writes(cell.back)) return;
  if (cell.text != text) {
    cell.text = std::move(text);
    cell.edits.text_changed();
    changed(Property::cells);
  } else if (!always) {
    return;
  }
  raise_event(on_cell_change, row, col);
}

Colour Grid::cell_back_colour(int row, int col) const {
  return contains(row, col) ? cells_[slot(row, col)].back : colours::white;
}

void Grid::set_cell_back_colour(int row, int col, Colour colour) {
  if (HeldWrites* held = held_writes(row, col)) {
    held->back_colour = colour;
    return;
  }
  if (!contains(row, col)) return;
  auto& cell = cells_[slot(row, col)];
  if (cell.back == colour || !cell.edits.takes_code_writes(cell.back)) return;
  cell.back = colour;
  changed(Property::cells);
}

Colour Grid::cell_fore_colour(int row, int col) const {
  return contains(row, col) ? cells_[slot(row, col)].fore : colours::black;
}

void Grid::set_cell_fore_colour(int row, int col, Colour colour) {
  // Unlike the text and back colour, the fore colour is neither held nor refused by the cell's
  // edits.
  if (!contains(row, col)) return;
  auto& cell = cells_[slot(row, col)];
  if (cell.fore == colour) return;
  cell.fore = colour;
  changed(Property::cells);
}

float Grid::column_width(int col) const {
  return col >= 0 && col < cols_ ? column_widths_[static_cast<std::size_t>(col)] : 0;
}

void Grid::set_column_width(int col, float width) {
  if (col < 0 || col >= cols_) return;
  // A negative width becomes 0, which hides the column.
  column_widths_[static_cast<std::size_t>(col)] = std::max(0.0F, width);
  changed(Property::layout);
}

float Grid::row_height(int row) const {
  return row >= 0 && row < rows_ ? row_heights_[static_cast<std::size_t>(row)] : 0;
}

void Grid::set_row_height(int row, float height) {
  if (row < 0 || row >= rows_) return;
  row_heights_[static_cast<std::size_t>(row)] = std::max(0.0F, height);
  changed(Property::layout);
}

void Grid::set_active_cell(int row, int col) {
  if (!contains(row, col)) return;
  if (row == active_row_ && col == active_col_) return;
  active_row_ = row;
  active_col_ = col;
  changed(Property::value);
}

void Grid::set_mouse_cell(int row, int col) {
  // If either index falls outside the grid, both become -1.
  if (!contains(row, col)) row = col = -1;
  mouse_row_ = row;
  mouse_col_ = col;
}

void Grid::set_read_only(bool value) {
  if (value == read_only_) return;
  read_only_ = value;
  changed(Property::enabled);
}

int Grid::key_down(int key_code, int shift) {
  if (UserEdits* edits = cell_user_edits(active_row_, active_col_)) edits->reached(key_code);
  raise_event(on_key_down, key_code, shift);
  return key_code;
}

int Grid::key_press(int key_ascii) {
  if (UserEdits* edits = cell_user_edits(active_row_, active_col_)) edits->reached();
  raise_event(on_key_press, key_ascii);
  return key_ascii;
}

void Grid::mouse_down(int button, int shift, int row, int col, float x, float y) {
  if (UserEdits* edits = cell_user_edits(row, col)) edits->reached();
  set_mouse_cell(row, col);
  raise_event(on_mouse_down, button, shift, x, y);
}

void Grid::mouse_up(int button, int shift, int row, int col, float x, float y) {
  set_mouse_cell(row, col);
  raise_event(on_mouse_up, button, shift, x, y);
}

bool Grid::is_cell_key(int key_code, int shift) const {
  return std::find(cell_keys_.begin(), cell_keys_.end(), std::pair{key_code, shift}) !=
         cell_keys_.end();
}

void Grid::commit_edit(int row, int col, std::string text) {
  // The reach is recorded even when the grid is read-only or disabled and the text is then
  // dropped.
  if (UserEdits* edits = cell_user_edits(row, col)) edits->reached();
  if (read_only_ || !enabled()) return;
  set_cell_text(row, col, std::move(text));
}

}  // namespace ui
