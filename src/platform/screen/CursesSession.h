#pragma once
// The curses screen on standard output, set up for output only: raw input without
// echo (Ctrl+C, Ctrl+S, Ctrl+Q and Ctrl+Z are keys), no key translation by curses (the
// program reads and decodes the bytes itself), colours when the terminal has them.
// Destruction ends curses and gives the terminal back its normal screen.

#include <string>

struct screen;

namespace vostra {

class CursesSession {
 public:
  CursesSession();  // throws std::runtime_error when the terminal type is unusable
  ~CursesSession();
  CursesSession(const CursesSession&) = delete;
  CursesSession& operator=(const CursesSession&) = delete;

  bool colours() const { return colours_; }

  // A terminfo string capability without its padding; empty when the terminal lacks it.
  static std::string capability(const char* name);
  // What puts the terminal back when the process dies: attributes off, cursor shown
  // in its normal shape, keypad and alternate screen off.
  static std::string resetSequence();
  // Turns the cursor into a steady block (DECSCUSR 2); empty when the terminal cannot.
  static std::string blockCursorSequence();
  // Gives the cursor its normal shape back after blockCursorSequence.
  static std::string normalCursorSequence() { return capability("Se"); }

 private:
  screen* screen_;
  bool colours_ = false;
};

}  // namespace vostra
