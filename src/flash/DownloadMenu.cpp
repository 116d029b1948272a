#include "flash/DownloadMenu.h"

#include <string>

#include "app/ProgramState.h"
#include "flash/ImageDownload.h"
#include "flash/LabelDownload.h"
#include "platform/Console.h"
#include "ui/LightBarMenu.h"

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

void runImageDownload(const char* extension, const std::string& typeLetter) {
  ProgramState& s = state();
  s.currentExtension = extension;
  s.imageHeader = s.stx + "IA" + typeLetter;
  downloadImage();
}

}  // namespace

void runDownloadMenu() {
  ProgramState& s = state();
  for (;;) {
    s.printer.closeChannel();
    console().setViewport(kTopRow, 24);
    runRememberedMenu(s.downloadMenu, 3, kTopRow, kLeftColumn);
    switch (s.downloadMenu.selection) {
      case 0: return leaveDownloadMenu();
      case 1: downloadLabelFormat(); break;
      case 2: runImageDownload(".PCX", s.settings.pcxTypeLetter); break;
      case 3: runImageDownload(".IMG", s.settings.imgTypeLetter); break;
    }
  }
}

}  // namespace vostra
