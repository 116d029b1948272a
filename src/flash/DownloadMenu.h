#pragma once
// The download sub-menu of flash programming: a label format, a PCX image or an IMG image.

#include "flash/FlashSession.h"
#include "ui/LightBarMenu.h"

namespace vostra {

class DownloadMenu {
 public:
  explicit DownloadMenu(FlashSession session);
  // Shows the menu until Esc, closing the printer channel each time it is shown.
  void run();

 private:
  FlashSession session_;
  Menu menu_;
};

}  // namespace vostra
