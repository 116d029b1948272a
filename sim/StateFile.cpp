/*
 * Turns the flash contents into lines of text and back. Each encoder has a decoder that must stay
 * its mirror: toHex with fromHex, escapeName with unescapeName, and the letters written by render
 * with kindFromLetter and moduleFromLetter. Fields are written non-empty and names free of spaces,
 * since loadState splits lines at white space. A line it cannot interpret raises
 * std::runtime_error, so a store filled halfway is not returned.
 */
#include "StateFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/base/FileDescriptor.h"

namespace vostra::sim {
namespace {

constexpr const char* kHeader = "vostra-sim flash 1";
constexpr const char* kHexDigits = "0123456789abcdef";

std::string toHex(const std::string& bytes) {
  // An empty field would vanish when the line is split; a dash is not a hex digit, so it cannot be
  // mistaken for data.
  if (bytes.empty()) return "-";
  std::string hex;
  // unsigned char matters: a negative value shifted right would index outside the digits. Byte
  // 0x1B becomes 1b.
  for (unsigned char byte : bytes) hex += {kHexDigits[byte >> 4], kHexDigits[byte & 15]};
  return hex;
}

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  throw std::runtime_error("bad hex digit in state file");
}

std::string fromHex(const std::string& hex) {
  if (hex == "-") return {};
  if (hex.size() % 2 != 0) throw std::runtime_error("odd hex data in state file");
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes += static_cast<char>(hexValue(hex[i]) * 16 + hexValue(hex[i + 1]));
  return bytes;
}

std::string escapeName(const std::string& name) {
  std::string text;
  for (unsigned char byte : name) {
    // The name A B% is written as A%20B%25. Escaping the percent sign itself also keeps the lone %
    // below unambiguous.
    if (byte > ' ' && byte <= '~' && byte != '%') {
      text += static_cast<char>(byte);
    } else {
      text += {'%', kHexDigits[byte >> 4], kHexDigits[byte & 15]};
    }
  }
  return text.empty() ? "%" : text;  // a lone % stands for the empty name
}

std::string unescapeName(const std::string& text) {
  if (text == "%") return {};
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      name += text[i];
    } else {
      // Both digits must be present: %4 has size 2 and is refused at i = 0, while %41 passes and
      // gives A.
      if (i + 2 >= text.size()) throw std::runtime_error("bad name in state file");
      name += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    }
  }
  return name;
}

ItemKind kindFromLetter(const std::string& letter) {
  if (letter == "L") return ItemKind::LabelFormat;
  if (letter == "G") return ItemKind::Graphic;
  if (letter == "F") return ItemKind::Font;
  throw std::runtime_error("bad item kind in state file");
}

Module moduleFromLetter(const std::string& letter) {
  if (letter == "A") return Module::A;
  if (letter == "B") return Module::B;
  throw std::runtime_error("bad module in state file");
}

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw std::runtime_error(std::string("writing the state file: ") + std::strerror(errno));
    done += static_cast<std::size_t>(written);
  }
}

std::string render(const FlashStore& store) {
  std::string text = std::string(kHeader) + "\n";
  for (Module module : {Module::A, Module::B}) {
    for (ItemKind kind : {ItemKind::LabelFormat, ItemKind::Graphic, ItemKind::Font}) {
      for (const FlashItem& item : store.items(module, kind)) {
        // A type letter of zero, which the printer stores with label formats, is written as a
        // dash.
        text += std::string{moduleLetter(module), ' ', kindLetter(kind), ' ', item.typeLetter ? item.typeLetter : '-'};
        text += " " + escapeName(item.name) + " " + toHex(item.data) + "\n";
      }
    }
  }
  return text;
}

}  // namespace

std::optional<FlashStore> loadState(const std::string& path) {
  std::ifstream file(path);
  if (!file) {
    // A missing file is a normal first run; any other failure throws, so that the caller does not
    // go on with factory contents and later save over the file.
    if (errno == ENOENT) return std::nullopt;
    throw std::runtime_error("cannot read the state file " + path);
  }
  std::string line;
  if (!std::getline(file, line) || line != kHeader) throw std::runtime_error(path + " is not a vostra-sim state file");
  FlashStore store;
  while (std::getline(file, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string module, kind, type, name, data, extra;
    // Exactly five fields: a sixth is refused as much as a missing one.
    if (!(fields >> module >> kind >> type >> name >> data) || (fields >> extra) || type.size() != 1)
      throw std::runtime_error("bad line in the state file " + path);
    store.put(moduleFromLetter(module), kindFromLetter(kind),
              {unescapeName(name), fromHex(data), type == "-" ? '\0' : type[0]});
  }
  return store;
}

void saveState(const std::string& path, const FlashStore& store) {
  // Placed beside the target, because rename cannot cross file systems; the process id keeps two
  // running simulators from sharing the file.
  std::string temporary = path + ".tmp" + std::to_string(::getpid());
  {
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file) throw std::runtime_error("cannot create " + temporary + ": " + std::strerror(errno));
    writeAll(file.get(), render(store));
    // Synced before the rename, so that a crash does not leave the final name on data that never
    // reached the disk.
    if (::fsync(file.get()) != 0) throw std::runtime_error("cannot sync " + temporary);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot replace " + path + ": " + std::strerror(errno));
  }
}

}  // namespace vostra::sim
