/*
 * Writes a log of time-stamped text lines: bytes received and sent in hex, decoded commands in
 * words, and events with fields made by the caller. All of them end in writeText, through hexLines
 * for bytes or write for single lines. Both of these return first when there is no file, so
 * callers log without asking. quoted turns control bytes into escapes, which keeps a name from
 * breaking its line.
 */
#include "Transcript.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <type_traits>

namespace vostra::sim {
namespace {

constexpr std::size_t kBytesPerLine = 16;

std::string hexByte(unsigned char byte) {
  constexpr const char* kDigits = "0123456789ABCDEF";
  return {kDigits[byte >> 4], kDigits[byte & 15]};
}

const char* namingName(Naming naming) {
  switch (naming) {
    case Naming::FileName: return "StoreUnderFileName";
    case Naming::MemId: return "StoreUnderMemId";
    case Naming::NameInFile: return "StoreNameInFile";
  }
  return "Store";
}

const char* endName(ImageEndReason reason) {
  switch (reason) {
    case ImageEndReason::Format: return "format";
    case ImageEndReason::Empty: return "empty";
    case ImageEndReason::Silence: return "silence";
  }
  return "?";
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string result = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      result += {'\\', static_cast<char>(c)};
    } else if (c >= ' ' && c <= '~') {
      result += static_cast<char>(c);
    } else {
      // Two digits every time: a carriage return becomes \x0D.
      result += "\\x" + hexByte(c);
    }
  }
  return result + "\"";
}

std::string describe(const DecodedCommand& command) {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, StoreFormat>) {
          // Both names are shown, since a format may be stored under a name other than the one
          // sent.
          std::string key = c.naming == Naming::MemId ? "memid=" : "name=";
          return std::string(namingName(c.naming)) + " " + key + quoted(c.asSent) + " stored=" + quoted(c.name) +
                 " bytes=" + std::to_string(c.data.size());
        } else if constexpr (std::is_same_v<C, ImageHeader>) {
          return "ImageStoreHeader type=" + std::string(1, c.typeLetter) + " name=" + quoted(c.name);
        } else if constexpr (std::is_same_v<C, StoreImage>) {
          return "ImageData type=" + std::string(1, c.typeLetter) + " name=" + quoted(c.name) +
                 " bytes=" + std::to_string(c.data.size()) + " end=" + endName(c.end);
        } else if constexpr (std::is_same_v<C, ClearModuleA>) {
          return "ClearModuleA";
        } else if constexpr (std::is_same_v<C, CopyModuleBToA>) {
          return "CopyModuleBToA";
        } else if constexpr (std::is_same_v<C, DirectoryRequest>) {
          return "DirectoryRequest type=" + std::string(1, c.typeLetter);
        } else if constexpr (std::is_same_v<C, PrintStoredFormat>) {
          return "PrintStoredFormat name=" + quoted(c.name);
        } else if constexpr (std::is_same_v<C, LabelSample>) {
          return "LabelSample";
        } else if constexpr (std::is_same_v<C, ImageSample>) {
          return "ImageSample name=" + quoted(c.name);
        } else if constexpr (std::is_same_v<C, DiscardedData>) {
          return "DiscardedData bytes=" + std::to_string(c.bytes);
        } else {
          // Takes whatever alternative is left, which must therefore have a line member; a new
          // command type without one fails to compile here.
          return "Unknown line=" + quoted(c.line);
        }
      },
      command);
}

// The clock is kept as a pointer, so it must outlive the transcript; times count from this moment.
// An existing file is emptied.
Transcript::Transcript(const std::string& path, Clock& clock)
    : file_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644)),
      clock_(&clock),
      start_(clock.monotonicSeconds()) {
  if (!file_) throw std::system_error(errno, std::generic_category(), "creating the transcript " + path);
}

void Transcript::received(std::uint64_t offset, std::string_view bytes) { hexLines("RX", bytes, offset, true); }

void Transcript::lost(std::uint64_t offset, std::size_t count) {
  write("LOST", std::to_string(offset) + " " + std::to_string(count));
}

void Transcript::sent(std::string_view bytes) { hexLines("TX", bytes, 0, false); }

void Transcript::command(const DecodedCommand& command) { write("CMD", describe(command)); }

void Transcript::event(std::string_view kind, std::string_view fields) { write(kind, fields); }

void Transcript::hexLines(std::string_view kind, std::string_view bytes, std::uint64_t offset, bool withOffset) {
  if (!file_) return;
  // All lines of one chunk in one write: the simulator must get back to the line fast.
  std::string prefix = timeStamp() + std::string(kind) + " ";
  std::string text;
  // Three characters per byte, plus a prefix and 12 more for each line: 40 bytes allow for 40 / 16
  // + 1 = 3 lines. This only avoids regrowth; a longer offset still fits.
  text.reserve(bytes.size() * 3 + (bytes.size() / kBytesPerLine + 1) * (prefix.size() + 12));
  // 40 bytes at offset 100 give lines of 16, 16 and 8 bytes marked 100, 116 and 132. No bytes give
  // no lines.
  for (std::size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
    text += prefix;
    if (withOffset) text += std::to_string(offset + at) + " ";
    for (std::size_t i = at; i < std::min(bytes.size(), at + kBytesPerLine); ++i) {
      text += hexByte(static_cast<unsigned char>(bytes[i]));
      text += ' ';
    }
    // Each line holds at least one byte, so the last character is the space after it.
    text.back() = '\n';
  }
  writeText(text);
}

void Transcript::write(std::string_view kind, std::string_view fields) {
  if (!file_) return;
  writeText(timeStamp() + std::string(kind) + (fields.empty() ? "" : " ") + std::string(fields) + "\n");
}

std::string Transcript::timeStamp() const {
  char time[32];
  // Six decimals are microseconds, and a monotonic clock keeps times from jumping when the system
  // time is set. 12.5 seconds gives 12.500000 and a space.
  std::snprintf(time, sizeof time, "%.6f ", clock_->monotonicSeconds() - start_);
  return time;
}

void Transcript::writeText(const std::string& text) {
  // Whole lines in one write with O_APPEND: a reader never sees half a line, and nothing
  // waits in a buffer.
  [[maybe_unused]] auto written = ::write(file_.get(), text.data(), text.size());
}

}  // namespace vostra::sim
