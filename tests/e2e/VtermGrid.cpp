/*
 * Turns the program's output into a readable picture and keys into the bytes a terminal would
 * send. feed() hands output to libvterm, and cell() reads its screen on demand, with text() and
 * dump() built on top. Cursor visibility, the alternate screen and bells are noted by callbacks
 * while the input is parsed. Key encodings and query replies both leave through onOutput() to the
 * sink. Positions are converted between counting from 1 and libvterm's counting from 0 at this
 * boundary.
 */
#include "VtermGrid.h"

#include <string>

#include "platform/screen/Cp437.h"

namespace vostra::e2e {
namespace {

// The ranges give one to four bytes: U+2554 (╔) takes the third branch and becomes E2 95 94.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int paletteIndex(const VTermColor& color) {
  // Tested first, because a default colour in libvterm also carries an ordinary colour value and
  // would otherwise pass for one the program chose.
  if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  return -2;  // a direct RGB colour: the program never asks for one
}

}  // namespace

int visibleForeground(const Cell& cell) {
  // Defaults are filled in before the swap, so a reversed cell in default colours gives 0 on 7,
  // just like one set to those colours explicitly.
  int fg = cell.fg < 0 ? 7 : cell.fg;
  int bg = cell.bg < 0 ? 0 : cell.bg;
  return cell.reverse ? bg : fg;
}

int visibleBackground(const Cell& cell) {
  int fg = cell.fg < 0 ? 7 : cell.fg;
  int bg = cell.bg < 0 ? 0 : cell.bg;
  return cell.reverse ? fg : bg;
}

bool isInverse(const Cell& cell) { return visibleForeground(cell) == 0 && visibleBackground(cell) == 7; }
bool isNormal(const Cell& cell) { return visibleForeground(cell) == 7 && visibleBackground(cell) == 0; }

std::string utf8FromCp437(std::string_view bytes) {
  std::string out;
  // Read as unsigned char, since codes from 0x80 up could be negative as plain char.
  for (unsigned char byte : bytes) appendUtf8(out, byte == ' ' ? U' ' : cp437::toUnicode(byte));
  return out;
}

VtermGrid::VtermGrid(int rows, int cols) : vt_(vterm_new(rows, cols)), rows_(rows), cols_(cols) {
  vterm_set_utf8(vt_.get(), 1);
  screen_ = vterm_obtain_screen(vt_.get());
  callbacks_.settermprop = &VtermGrid::onTermProp;
  callbacks_.bell = &VtermGrid::onBell;
  // libvterm keeps both pointers rather than copies, so callbacks_ must be a member and this
  // object must stay where it is.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_output_set_callback(vt_.get(), &VtermGrid::onOutput, this);
  // Comes after the callbacks are set, so that the properties the reset announces reach
  // onTermProp().
  vterm_screen_reset(screen_, 1);
}

VtermGrid::~VtermGrid() = default;

void VtermGrid::feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_.get(), bytes.data(), bytes.size());
}

void VtermGrid::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_.get(), rows, cols);
}

Cell VtermGrid::cell(int row, int col) const {
  Cell result;
  VTermScreenCell raw{};
  // A position outside the grid reads as a blank cell in default colours, so a wait on a wrong row
  // times out instead of failing here.
  if (row < 1 || row > rows_ || col < 1 || col > cols_ ||
      !vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &raw)) {
    result.text = " ";
    return result;
  }
  // A cell can hold a base character followed by combining ones; a zero ends the list early.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) appendUtf8(result.text, raw.chars[i]);
  if (result.text.empty()) result.text = " ";
  result.fg = paletteIndex(raw.fg);
  result.bg = paletteIndex(raw.bg);
  result.reverse = raw.attrs.reverse;
  result.blink = raw.attrs.blink;
  result.bold = raw.attrs.bold;
  return result;
}

std::string VtermGrid::text(int row, int first, int last) const {
  // Zero or less means the last column at the time of the call, so the default follows a resize.
  if (last <= 0) last = cols_;
  std::string out;
  for (int col = first; col <= last; ++col) out += cell(row, col).text;
  return out;
}

std::string VtermGrid::dump() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    if (row < 10) out += ' ';
    out += std::to_string(row) + "|";
    out += text(row);
    out += "|\n";
  }
  return out;
}

int VtermGrid::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
  return pos.row + 1;
}

int VtermGrid::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
  return pos.col + 1;
}

// The encoded bytes reach the sink before this returns, which is what lets a caller capture them
// around the call.
void VtermGrid::key(VTermKey key, VTermModifier mod) { vterm_keyboard_key(vt_.get(), key, mod); }
void VtermGrid::character(char32_t c, VTermModifier mod) { vterm_keyboard_unichar(vt_.get(), c, mod); }

// Properties other than these two are accepted and ignored; 1 tells libvterm that the change was
// handled.
int VtermGrid::onTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtermGrid*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean;
  if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean;
  return 1;
}

int VtermGrid::onBell(void* user) {
  ++static_cast<VtermGrid*>(user)->bells_;
  return 1;
}

void VtermGrid::onOutput(const char* bytes, std::size_t length, void* user) {
  auto* self = static_cast<VtermGrid*>(user);
  // The view is good only during the call, so a sink that keeps the bytes must copy them. Without
  // a sink they are dropped.
  if (self->sink_) self->sink_(std::string_view(bytes, length));
}

}  // namespace vostra::e2e
