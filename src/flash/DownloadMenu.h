#pragma once
// The download sub-menu of flash programming: a label format, a PCX image or an IMG image.

namespace vostra {

// Shows `downloadMenu` until Esc, closing the printer channel each time it is shown.
void runDownloadMenu();

}  // namespace vostra
