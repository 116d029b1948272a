#include "flash/DownloadMenu.h"

#include <string>

#include "flash/ImageDownload.h"
#include "flash/LabelDownload.h"
#include "platform/screen/Console.h"

namespace vostra {
namespace {

constexpr int kTopRow = 5, kLeftColumn = 54;

// Blanks the menu box and what stood below it, as the flash menu expects on return.
void leaveDownloadMenu() {
  Console& con = console();
  for (int row = kTopRow; row <= 12; ++row) {
    con.moveCursor(row, kLeftColumn);
    con.write(std::string(24, ' '));
  }
  con.setViewport(11, 24);
  con.clearViewport();
}

}  // namespace

DownloadMenu::DownloadMenu(FlashSession session)
    : session_(session),
      menu_{{"  DOWNLOAD FILES  ", "Download Label Fmt", "Download PCX Image", "Download IMG Image"}, 1} {}

void DownloadMenu::run() {
  for (;;) {
    session_.printer.closeChannel();
    console().setViewport(kTopRow, 24);
    runRememberedMenu(console(), menu_, 3, kTopRow, kLeftColumn);
    switch (menu_.selection) {
      case 0: return leaveDownloadMenu();
      case 1: downloadLabelFormat(session_); break;
      case 2: downloadImage(session_, ".PCX", session_.settings.pcxTypeLetter); break;
      case 3: downloadImage(session_, ".IMG", session_.settings.imgTypeLetter); break;
    }
  }
}

}  // namespace vostra
