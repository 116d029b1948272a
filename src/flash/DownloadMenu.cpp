/*
 * Loops over one menu whose selection picks the download to run, 0 being the way out. The
 * downloads may return with the viewport changed, so each pass sets it again before drawing.
 */
#include "flash/DownloadMenu.h"

#include <string>

#include "flash/ImageDownload.h"
#include "flash/LabelDownload.h"

namespace vostra {
namespace {

constexpr int kTopRow = 5, kLeftColumn = 54;

// Blanks the menu box and what stood below it, as the flash menu expects on return.
void leaveDownloadMenu(Console& console) {
  // Blanks columns 54 to 77; the viewport still starts at row 5 here, as run set it before the
  // menu.
  for (int row = kTopRow; row <= 12; ++row) {
    console.moveCursor(row, kLeftColumn);
    console.write(std::string(24, ' '));
  }
  console.setViewport(11, 24);
  console.clearViewport();
}

}  // namespace

DownloadMenu::DownloadMenu(FlashSession session)
    : session_(session),
      menu_{{"  DOWNLOAD FILES  ", "Download Label Fmt", "Download PCX Image", "Download IMG Image"}, 1} {}

void DownloadMenu::run() {
  for (;;) {
    // Ends the channel that an image download leaves open when no sample label went out.
    session_.printer.closeChannel();
    session_.console.setViewport(kTopRow, 24);
    runRememberedMenu(session_.console, menu_, 3, kTopRow, kLeftColumn);
    switch (menu_.selection) {
      case 0: return leaveDownloadMenu(session_.console);
      case 1: downloadLabelFormat(session_); break;
      case 2: downloadImage(session_, ".PCX", session_.settings.pcxTypeLetter); break;
      case 3: downloadImage(session_, ".IMG", session_.settings.imgTypeLetter); break;
    }
  }
}

}  // namespace vostra
