/*
 * Implements the retained control model. Each setter compares the new value with the stored one
 * and stores it. It then tells the form's observer through changed() which Property to refresh,
 * and for value-like properties runs the control's handler through raise(). Controls register with
 * their form on construction and leave it on destruction, so the form's control list, used for
 * focus and option-button groups, holds only live controls. One file-wide counter numbers user
 * edits and key or click reaches for every field, and UserEdits compares those numbers with what
 * an Update has taken to decide whether code may overwrite a marked field. TextBox writes go into
 * a HeldWrites record instead while a hold is set.
 */
#include "ui/control.hpp"

#include <algorithm>
#include <stdexcept>

#include "ui/event_loop.hpp"
#include "ui/form.hpp"

namespace ui {

namespace {
// Shared by every UserEdits, so numbers from different fields can be compared with one taken
// count. Each edit or reach takes the next number. It starts at 0, so a fresh item (all counts
// zero) has nothing untaken.
std::uint64_t edits = 0;
}  // namespace

std::uint64_t user_edits() {
  return edits;
}

void UserEdits::text_changed() {
  // Text the program sets outside a user edit leaves last_ as it was, so it never blocks later
  // code writes.
  if (event_loop().delivering_user_edit()) last_ = ++edits;
}

void UserEdits::reached(int key_code) {
  // Shift, Ctrl and Alt alone change nothing in a field.
  constexpr int kShift = 16;
  constexpr int kAlt = 18;
  // Key codes 16 to 18 are skipped. Every other code, and 0 for a click, takes a new number in
  // reached_ only, which leaves last_ and so takes_code_writes unchanged.
  if (key_code >= kShift && key_code <= kAlt) return;
  reached_ = ++edits;
}

bool UserEdits::takes_code_writes(Colour back) const {
  // A code write is refused only when all three tests fail. Example: the user typed (last_ = 7),
  // an Update took up to 6 and the back is yellow, so a reply's write is dropped. After take(7),
  // with another colour, or while the user's own edit is being delivered, it goes through.
  return last_ <= taken_ || back != colours::yellow || event_loop().delivering_user_edit();
}

Control::Control(Form& form, ControlKind kind, std::string name, int index)
    : form_(form), kind_(kind), name_(std::move(name)), index_(index) {
  // Registering puts the control in the form's control list, and the destructor removes it. The
  // control holds a reference to the form, so it must not outlive it.
  form_.add_control(this);
}

Control::~Control() {
  form_.remove_control(this);
}

void Control::changed(Property what) {
  // With no observer set, the change is stored without any notification.
  if (auto* observer = forms().observer()) observer->control_changed(*this, what);
}

void Control::raise(const std::function<void()>& handler) {
  if (!handler) return;
  // The copy keeps the handler intact even if it assigns to its own member while running.
  const std::function<void()> running = handler;
  form_.raise(running);
}

void Control::set_focus() {
  form_.set_focused_control(this);
  changed(Property::focus);
}

bool Control::has_focus() const {
  return form_.focused_control() == this;
}

void Control::place_in(Control& container, int tab_page) {
  container_ = &container;
  tab_page_ = tab_page;
  changed(Property::layout);
}

void Control::set_left(float value) {
  move(value, top_, width_, height_);
}
void Control::set_top(float value) {
  move(left_, value, width_, height_);
}
void Control::set_width(float value) {
  move(left_, top_, value, height_);
}
void Control::set_height(float value) {
  move(left_, top_, width_, value);
}

void Control::move(float left, float top, float width, float height) {
  // Compared before clamping, so a negative size is stored as 0: move(0, 0, -100, 375) gives width
  // 0.
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = std::max(0.0F, width);
  height_ = std::max(0.0F, height);
  changed(Property::geometry);
}

void Control::set_visible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  changed(Property::visibility);
}

void Control::set_enabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  changed(Property::enabled);
  enabled_changed();
}

void Control::set_tool_tip(std::string text) {
  if (text == tool_tip_) return;
  tool_tip_ = std::move(text);
  changed(Property::tool_tip);
}

void Control::set_fore_colour(Colour value) {
  if (value == fore_colour_) return;
  fore_colour_ = value;
  changed(Property::colours);
}

void Control::set_back_colour(Colour value) {
  // A hold catches every back colour write, even a repeat of the current colour. It leaves the
  // shown colour untouched and bypasses the user-mark check below.
  if (held_writes_ != nullptr) {
    held_writes_->back_colour = value;
    return;
  }
  // takes_colour_writes is virtual: a TextBox refuses while it keeps a marked user edit that no
  // Update has taken.
  if (value == back_colour_ || !takes_colour_writes()) return;
  back_colour_ = value;
  changed(Property::colours);
}

void Control::set_caption(std::string text) {
  if (text == caption_) return;
  caption_ = std::move(text);
  changed(Property::text);
}

Label::Label(Form& form, std::string name, int index)
    : Control(form, ControlKind::label, std::move(name), index) {}

void Label::set_alignment(Align value) {
  if (value == alignment_) return;
  alignment_ = value;
  changed(Property::text);
}

void Label::set_transparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  changed(Property::colours);
}

TextBox::TextBox(Form& form, std::string name, int index)
    : Control(form, ControlKind::text_box, std::move(name), index) {
  // Passes through set_back_colour. The fresh UserEdits has nothing edited, so the write is taken
  // and the observer is told.
  set_back_colour(colours::white);
}

void TextBox::set_text(std::string value) {
  if (HeldWrites* held = held_writes()) {
    held->text = std::move(value);
    return;
  }
  // An equal text, or a field keeping an untaken marked edit, returns with no notification or
  // handler.
  if (value == text_ || !user_edits_.takes_code_writes(back_colour())) return;
  text_ = std::move(value);
  // Numbered before the observer and on_change run, so both already see this change counted.
  user_edits_.text_changed();
  changed(Property::text);
  raise(on_change);
}

void TextBox::write_text(std::string value) {
  if (HeldWrites* held = held_writes()) {
    held->text = std::move(value);
    return;
  }
  if (!user_edits_.takes_code_writes(back_colour())) return;
  // Not through set_text: GCC 12 at -O3 sees an uninitialised read in the moved argument.
  if (value != text_) {
    text_ = std::move(value);
    user_edits_.text_changed();
    changed(Property::text);
  }
  // Runs even when the text was already equal, unlike set_text.
  raise(on_change);
}

void TextBox::set_locked(bool value) {
  if (value == locked_) return;
  locked_ = value;
  changed(Property::enabled);
}

void TextBox::set_multi_line(bool value) {
  if (value == multi_line_) return;
  multi_line_ = value;
  changed(Property::layout);
}

void TextBox::get_focus() {
  form().set_focused_control(this);
  raise(on_got_focus);
}

int TextBox::key_down(int key_code, int shift) {
  // Counted before the handler runs, whether or not the handler swallows or replaces the key.
  user_edits_.reached(key_code);
  raise_event(on_key_down, key_code, shift);
  // raise_event passes key_code to the handler as an int reference, so a replacement the handler
  // writes there is what this returns.
  return key_code;
}

int TextBox::key_press(int key_ascii) {
  // Every typed character counts as a reach. Passing 0 means no modifier exclusion applies.
  user_edits_.reached();
  raise_event(on_key_press, key_ascii);
  return key_ascii;
}

CheckBox::CheckBox(Form& form, std::string name, int index)
    : Control(form, ControlKind::check_box, std::move(name), index) {}

void CheckBox::set_value(int value) {
  if (value == value_) return;
  value_ = value;
  changed(Property::value);
  // Only a changed value gets here, so the click handler runs for a code write as for the user's
  // click.
  raise(on_click);
}

void CheckBox::click() {
  if (!enabled() || !visible()) return;
  // Anything but checked becomes checked. So grayed (2) goes to checked (1), and checked goes to
  // unchecked (0).
  set_value(value_ == checked ? unchecked : checked);
}

OptionButton::OptionButton(Form& form, std::string name, int index)
    : Control(form, ControlKind::option_button, std::move(name), index) {}

void OptionButton::set_value(bool value) {
  if (value == value_) return;
  value_ = value;
  changed(Property::value);
  // Clearing stops here, with no group scan and no click handler.
  if (!value) return;
  // The buttons of one container form one group: selecting one clears the others.
  for (Control* other : form().controls()) {
    if (other == this || other->kind() != ControlKind::option_button) continue;
    // A group is the buttons with the same container pointer and tab page. Buttons placed on the
    // form itself share nullptr and page -1.
    if (other->container() != container() || other->tab_page() != tab_page()) continue;
    auto* option = static_cast<OptionButton*>(other);
    if (option->value_) {
      // Written directly rather than through set_value, so the other button's click handler never
      // runs and no recursion starts.
      option->value_ = false;
      option->changed(Property::value);
    }
  }
  // Runs after the whole group is updated, so the handler sees this button as the group's only
  // selected one.
  raise(on_click);
}

CommandButton::CommandButton(Form& form, std::string name, int index)
    : Control(form, ControlKind::command_button, std::move(name), index) {}

void CommandButton::click() {
  if (!enabled() || !visible()) return;
  raise(on_click);
}

void CommandButton::set_picture(std::string path) {
  if (path == picture_) return;
  picture_ = std::move(path);
  changed(Property::picture);
}

Frame::Frame(Form& form, std::string name, int index)
    : Control(form, ControlKind::frame, std::move(name), index) {}

Shape::Shape(Form& form, std::string name, int index)
    : Control(form, ControlKind::shape, std::move(name), index) {}

void Shape::set_shape(Kind value) {
  if (value == shape_) return;
  shape_ = value;
  changed(Property::layout);
}

void Shape::set_fill_style(int value) {
  if (value == fill_style_) return;
  fill_style_ = value;
  changed(Property::colours);
}

void Shape::set_fill_colour(Colour value) {
  if (value == fill_colour_) return;
  fill_colour_ = value;
  changed(Property::colours);
}

void Shape::set_border_colour(Colour value) {
  if (value == border_colour_) return;
  border_colour_ = value;
  changed(Property::colours);
}

Line::Line(Form& form, std::string name, int index)
    : Control(form, ControlKind::line, std::move(name), index) {}

void Line::set_points(float x1, float y1, float x2, float y2) {
  if (x1 == x1_ && y1 == y1_ && x2 == x2_ && y2 == y2_) return;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  changed(Property::geometry);
}

void Line::set_border_colour(Colour value) {
  if (value == border_colour_) return;
  border_colour_ = value;
  changed(Property::colours);
}

ScrollBar::ScrollBar(Form& form, std::string name, int index)
    : Control(form, ControlKind::scroll_bar, std::move(name), index) {}

void ScrollBar::set_range(int minimum, int maximum) {
  // Reversed bounds are swapped: set_range(10, 0) stores 0 to 10.
  minimum_ = std::min(minimum, maximum);
  maximum_ = std::max(minimum, maximum);
  changed(Property::value);
  // Re-clamps the current value into the new range. For example, value 50 with range 0 to 10
  // becomes 10 and runs on_change.
  set_value(value_);
}

void ScrollBar::set_value(int value) {
  // std::clamp needs minimum_ <= maximum_, which set_range keeps.
  value = std::clamp(value, minimum_, maximum_);
  if (value == value_) return;
  value_ = value;
  changed(Property::value);
  raise(on_change);
}

void ScrollBar::set_vertical(bool value) {
  if (value == vertical_) return;
  vertical_ = value;
  changed(Property::layout);
}

TabControl::TabControl(Form& form, std::string name, int tab_count, int index)
    : Control(form, ControlKind::tab_control, std::move(name), index),
      captions_(static_cast<std::size_t>(std::max(1, tab_count))),
      tab_enabled_(captions_.size(), true) {
  // The vectors hold at least one tab, so a tab_count of 0 or less gives one tab. Every tab starts
  // enabled, with captions "Tab 0", "Tab 1" and so on.
  for (std::size_t tab = 0; tab < captions_.size(); ++tab) {
    captions_[tab] = "Tab " + std::to_string(tab);
  }
}

void TabControl::set_tabs_per_row(int value) {
  // Values below 1 are ignored.
  if (value < 1 || value == tabs_per_row_) return;
  tabs_per_row_ = value;
  changed(Property::layout);
}

const std::string& TabControl::tab_caption(int tab) const {
  // Static, so the reference returned for an out-of-range tab stays valid after the call.
  static const std::string none;
  if (tab < 0 || tab >= tab_count()) return none;
  return captions_[static_cast<std::size_t>(tab)];
}

void TabControl::set_tab_caption(int tab, std::string caption) {
  if (tab < 0 || tab >= tab_count()) return;
  auto& slot = captions_[static_cast<std::size_t>(tab)];
  if (slot == caption) return;
  slot = std::move(caption);
  changed(Property::text);
}

bool TabControl::tab_enabled(int tab) const {
  return tab >= 0 && tab < tab_count() && tab_enabled_[static_cast<std::size_t>(tab)];
}

void TabControl::set_tab_enabled(int tab, bool value) {
  if (tab < 0 || tab >= tab_count()) return;
  if (tab_enabled_[static_cast<std::size_t>(tab)] == value) return;
  tab_enabled_[static_cast<std::size_t>(tab)] = value;
  changed(Property::enabled);
}

void TabControl::set_current_tab(int tab) {
  if (tab < 0 || tab >= tab_count() || tab == current_tab_) return;
  const int previous = current_tab_;
  current_tab_ = tab;
  changed(Property::value);
  // Passes the tab that was current before: moving from tab 0 to tab 2 calls on_click(0).
  raise_event(on_click, previous);
}

}  // namespace ui
