// Writes the demo's sample files into a folder:
//   SAMPLE.LBL, SHIP1.LBL  label formats: the clear line first, a label, then the end and
//                          store trailers ("E" CR LF, "sAVOSTRA" CR LF)
//   LOGO.PCX, LOGO.IMG     an 80 x 24 monochrome logo, as PCX (version 5, RLE) and as a
//                          GEM raster image (solid runs, a pattern run, bit strings and
//                          scan-line repeats)
// The logo's bottom rows carry a strip whose bytes are STX, CR, LF, XON and XOFF, so that
// downloads can be tested with image bytes equal to the control characters; the program
// checks that every image holds each of them and fails otherwise.
//
// Usage: make_samples FOLDER

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kWidth = 80;
constexpr int kHeight = 24;
constexpr int kBytesPerLine = kWidth / 8;

// Ink bits of the logo, one bool per pixel, true where it is printed.
using Picture = std::array<std::array<bool, kWidth>, kHeight>;

// 5 x 7 glyphs of the letters the logo needs, one string of 5 columns per row.
const char* glyph(char letter, int row) {
  static const char* const kV[] = {"X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."};
  static const char* const kO[] = {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."};
  static const char* const kS[] = {".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."};
  static const char* const kT[] = {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."};
  static const char* const kR[] = {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"};
  static const char* const kA[] = {".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"};
  switch (letter) {
    case 'V': return kV[row];
    case 'O': return kO[row];
    case 'S': return kS[row];
    case 'T': return kT[row];
    case 'R': return kR[row];
    default: return kA[row];
  }
}

// The strip of control-character bytes, as it stands in row 20 of both images.
constexpr std::array<std::uint8_t, kBytesPerLine> kStrip = {0x02, 0x0D, 0x0A, 0x11, 0x13,
                                                            0x02, 0x0D, 0x0A, 0x11, 0x13};
constexpr int kStripRow = 20;
constexpr int kDottedRow = 18;

Picture drawLogo() {
  Picture picture{};
  for (int x = 0; x < kWidth; ++x)
    for (int y : {0, 1, kHeight - 2, kHeight - 1}) picture[y][x] = true;
  for (int y = 0; y < kHeight; ++y) picture[y][0] = picture[y][kWidth - 1] = true;
  const std::string word = "VOSTRA";
  for (std::size_t letter = 0; letter < word.size(); ++letter)
    for (int row = 0; row < 7; ++row)
      for (int column = 0; column < 5; ++column)
        if (glyph(word[letter], row)[column] == 'X')
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) picture[3 + 2 * row + dy][5 + 12 * letter + 2 * column + dx] = true;
  // A dotted rule across the whole width: one two-byte pattern repeated.
  for (int x = 0; x < kWidth; ++x) picture[kDottedRow][x] = x % 2 == 0;
  return picture;
}

// One scan line as bytes, most significant bit first; `inkBit` is the bit value of ink.
Bytes packRow(const Picture& picture, int y, bool inkBit) {
  if (y == kStripRow) return Bytes(kStrip.begin(), kStrip.end());
  Bytes row(kBytesPerLine, 0);
  for (int x = 0; x < kWidth; ++x)
    if (picture[y][x] == inkBit) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return row;
}

void putWordLe(Bytes& bytes, std::size_t at, unsigned value) {
  bytes[at] = value & 0xFF;
  bytes[at + 1] = (value >> 8) & 0xFF;
}

void putWordBe(Bytes& bytes, unsigned value) {
  bytes.push_back((value >> 8) & 0xFF);
  bytes.push_back(value & 0xFF);
}

// PCX: 1 bit per pixel, one plane; palette entry 0 black (ink), 1 white (paper).
Bytes makePcx(const Picture& picture) {
  Bytes file(128, 0);
  file[0] = 0x0A;  // manufacturer
  file[1] = 5;     // version
  file[2] = 1;     // RLE
  file[3] = 1;     // bits per pixel
  putWordLe(file, 8, kWidth - 1);
  putWordLe(file, 10, kHeight - 1);
  putWordLe(file, 12, 203);  // dots per inch of the print head
  putWordLe(file, 14, 203);
  for (int i = 3; i < 6; ++i) file[16 + i] = 0xFF;  // palette entry 1: white
  file[65] = 1;                                      // planes
  putWordLe(file, 66, kBytesPerLine);
  putWordLe(file, 68, 1);  // monochrome palette
  for (int y = 0; y < kHeight; ++y) {
    Bytes row = packRow(picture, y, false);
    for (std::size_t i = 0; i < row.size();) {
      std::size_t run = 1;
      while (i + run < row.size() && row[i + run] == row[i] && run < 63) ++run;
      if (run > 1 || row[i] >= 0xC0) file.push_back(static_cast<std::uint8_t>(0xC0 | run));
      file.push_back(row[i]);
      i += run;
    }
  }
  return file;
}

void appendImgRow(Bytes& file, const Bytes& row) {
  if (row == Bytes(kBytesPerLine, row[0]) && row[0] != 0x00 && row[0] != 0xFF && row.size() % 2 == 0) {
    // A pattern run: the two-byte pattern repeated across the line.
    file.insert(file.end(), {0x00, static_cast<std::uint8_t>(row.size() / 2), row[0], row[1]});
    return;
  }
  for (std::size_t i = 0; i < row.size();) {
    std::size_t run = 1;
    bool solid = row[i] == 0x00 || row[i] == 0xFF;
    if (solid) {
      while (i + run < row.size() && row[i + run] == row[i] && run < 127) ++run;
      file.push_back(static_cast<std::uint8_t>((row[i] == 0xFF ? 0x80 : 0x00) | run));
    } else {
      while (i + run < row.size() && row[i + run] != 0x00 && row[i + run] != 0xFF) ++run;
      file.insert(file.end(), {0x80, static_cast<std::uint8_t>(run)});
      file.insert(file.end(), row.begin() + static_cast<long>(i), row.begin() + static_cast<long>(i + run));
    }
    i += run;
  }
}

// GEM IMG: version 1, 8-word header, one plane, 2-byte patterns; bit 1 is ink.
Bytes makeImg(const Picture& picture) {
  Bytes file;
  for (unsigned word : {1u, 8u, 1u, 2u, 125u, 125u, static_cast<unsigned>(kWidth), static_cast<unsigned>(kHeight)})
    putWordBe(file, word);
  for (int y = 0; y < kHeight;) {
    Bytes row = packRow(picture, y, true);
    int repeats = 1;
    while (y + repeats < kHeight && repeats < 255 && packRow(picture, y + repeats, true) == row) ++repeats;
    if (repeats > 1) file.insert(file.end(), {0x00, 0x00, 0xFF, static_cast<std::uint8_t>(repeats)});
    appendImgRow(file, row);
    y += repeats;
  }
  return file;
}

std::string labelFormat(const std::string& title, const std::string& subtitle) {
  return "\x02qA\r\n"
         "\x02L\r\n"
         "D11\r\n"
         "H12\r\n"
         "1911000008000020" + title + "\r\n"
         "1911000005000020" + subtitle + "\r\n"
         "1Y1100000010020LOGO\r\n"
         "E\r\n"
         "sAVOSTRA\r\n";
}

bool holdsControlBytes(const Bytes& file) {
  for (std::uint8_t wanted : {0x02, 0x0D, 0x0A, 0x11, 0x13}) {
    bool found = false;
    for (std::uint8_t byte : file) found = found || byte == wanted;
    if (!found) return false;
  }
  return true;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_samples FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  Picture logo = drawLogo();
  Bytes pcx = makePcx(logo);
  Bytes img = makeImg(logo);
  if (!holdsControlBytes(pcx) || !holdsControlBytes(img)) {
    std::cerr << "make_samples: an image lacks one of STX, CR, LF, XON, XOFF\n";
    return 1;
  }
  bool written = writeFile(folder + "/SAMPLE.LBL", labelFormat("VOSTRA MODEL 7316", "SAMPLE LABEL FORMAT")) &&
                 writeFile(folder + "/SHIP1.LBL", labelFormat("SHIP TO", "DOCK 1")) &&
                 writeFile(folder + "/LOGO.PCX", std::string(pcx.begin(), pcx.end())) &&
                 writeFile(folder + "/LOGO.IMG", std::string(img.begin(), img.end()));
  if (!written) {
    std::cerr << "make_samples: cannot write into " << folder << "\n";
    return 1;
  }
  return 0;
}
