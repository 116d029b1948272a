#pragma once
// Setup mode: the setup menu and its eight sub-menus, the only writer of the Settings.

#include <array>
#include <string>

#include "printer/Settings.h"
#include "ui/LightBarMenu.h"

namespace vostra {

class SetupMode {
 public:
  explicit SetupMode(Settings& settings);
  // Shows the setup menu until Esc; each choice changes the Settings and the StatusLine.
  void run();

 private:
  void runSubMenu(std::size_t item);

  Settings& settings_;
  Menu setupMenu_;
  std::array<Menu, 8> subMenus_;
};

// " [" + portSpec + "]" + graphics + naming + print-download text.
std::string statusLineText(const Settings& settings);
// Redraws the StatusLine on row 25 (row 24 is blanked with it).
void drawStatusLine(const Settings& settings);

}  // namespace vostra
