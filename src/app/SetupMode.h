#pragma once
// Setup mode: the setup menu and its eight sub-menus, the only writer of the Settings.

#include <array>
#include <string>

#include "platform/screen/Console.h"
#include "printer/Settings.h"
#include "ui/LightBarMenu.h"

namespace vostra {

class SetupMode {
 public:
  // Draws on and reads keys from `console`.
  SetupMode(Console& console, Settings& settings);
  // Shows the setup menu until Esc; each choice changes the Settings and the StatusLine.
  void run();

 private:
  void runSubMenu(std::size_t item);

  Console& console_;
  Settings& settings_;
  Menu setupMenu_;
  std::array<Menu, 8> subMenus_;
};

// " [" + portSpec + "]" + graphics + naming + print-download text.
std::string statusLineText(const Settings& settings);
// Redraws the StatusLine on row 25 (row 24 is blanked with it).
void drawStatusLine(Console& console, const Settings& settings);

}  // namespace vostra
