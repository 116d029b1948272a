#pragma once
// The terminal emulator of the end-to-end tests: libvterm fed with everything the program
// writes, read back as a grid of cells. Rows and columns are counted from 1, as on the
// program's own screen, so a test reads exactly like the screen layout it checks.

#include <vterm.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vostra::e2e {

// One cell as the emulator shows it. Colours are palette indexes 0 to 255; -1 is the
// terminal's default colour (what a program gets before it sets any).
struct Cell {
  std::string text;  // UTF-8; an erased cell reads as one space
  int fg = -1;
  int bg = -1;
  bool reverse = false;
  bool blink = false;
  bool bold = false;
};

// What the eye sees, after reverse video and the default colours (light grey on black)
// are applied. isInverse is black on light grey; isNormal is light grey on black.
int visibleForeground(const Cell& cell);
int visibleBackground(const Cell& cell);
bool isInverse(const Cell& cell);
bool isNormal(const Cell& cell);

// The UTF-8 form of code page 437 bytes as the program draws them ("\xC9\xCD" gives
// "╔═"), so that a test can state a row in the program's own character codes.
std::string utf8FromCp437(std::string_view bytes);

class VtermGrid {
 public:
  VtermGrid(int rows, int cols);
  ~VtermGrid();
  VtermGrid(const VtermGrid&) = delete;
  VtermGrid& operator=(const VtermGrid&) = delete;

  // Everything the program wrote, in order.
  void feed(std::string_view bytes);
  void resize(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  Cell cell(int row, int col) const;
  // Columns `first` to `last` of a row as UTF-8 (erased cells as spaces); the whole row
  // by default.
  std::string text(int row, int first = 1, int last = 0) const;
  // The whole grid, one numbered line per row, for failure messages.
  std::string dump() const;

  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  bool altScreen() const { return altScreen_; }
  int bells() const { return bells_; }

  // Bytes that the emulated terminal sends back to the program: the encoding of a key
  // in the terminal's current modes, and replies to the program's queries. `sink` gets
  // them as soon as they arise.
  void setReplySink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }
  void key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  void character(char32_t c, VTermModifier mod = VTERM_MOD_NONE);

 private:
  static int onTermProp(VTermProp prop, VTermValue* value, void* user);
  static int onBell(void* user);
  static void onOutput(const char* bytes, std::size_t length, void* user);

  struct Free {
    void operator()(VTerm* vt) const { vterm_free(vt); }
  };
  std::unique_ptr<VTerm, Free> vt_;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  std::function<void(std::string_view)> sink_;
  int rows_;
  int cols_;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  int bells_ = 0;
};

}  // namespace vostra::e2e
