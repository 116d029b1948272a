#pragma once
// Image download: a ".PCX" or ".IMG" host file goes to the printer unchanged after a
// header that names it, stored under the file's base name.

namespace vostra {

// Items 2 and 3 of the download menu, which set `currentExtension` and `imageHeader`
// (STX "IA" and the type letter) before the call.
void downloadImage();

}  // namespace vostra
