#pragma once
// Channel 2: one file of the current directory at a time, with DOS names.
// Names are upper-cased, found whatever their case on disk, created upper case.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/FileDescriptor.h"
#include "platform/files/FileSystem.h"

namespace vostra {

// reading: an existence test (fileNotFound when missing); appending: writes after the
// content, from the first byte 26 of the last 128 bytes if there is one, creating a
// missing file; rawReading: bytes as they are from position 0, creating a missing file.
enum class FileMode { reading, appending, rawReading };

// Every call reaches the disk through the FileSystem handed in, which must outlive the
// channel (a test hands in one that fails on demand).
class HostFile {
 public:
  explicit HostFile(FileSystem& fileSystem);
  ~HostFile();
  HostFile(HostFile&&) noexcept;
  HostFile& operator=(HostFile&&) noexcept;

  // Conditions: badFileNameOrNumber, fileNotFound, fileAlreadyOpen, badFileName,
  // tooManyFiles, permissionDenied, diskNotReady, diskMediaError, pathFileAccessError,
  // pathNotFound.
  void openFile(std::string_view name, FileMode mode);
  bool isOpen() const { return static_cast<bool>(fd_); }
  // A closed channel raises badFileNameOrNumber, an operation the mode does not allow
  // badFileMode. The whole
  // length, also beyond 4 GiB: a caller compares it with what it can hold.
  std::uint64_t fileLength();
  std::string readBytes(int count);      // raw reading; short at the end; 5 for n < 0
  void write(std::string_view bytes);    // appending, through a 512-byte buffer
  void writeLine(std::string_view text); // appending, then CR LF
  void closeChannel();                   // flushes, then closes; closed: does nothing

 private:
  void placeAppendPosition(int fd, const struct stat& info);
  void flush();
  void abandon() noexcept;  // best-effort flush and close, for destruction and moves
  void requireOpen() const;
  void requireMode(FileMode mode) const;

  FileSystem* fileSystem_;  // never null; a pointer so that a channel can be moved into another
  FileDescriptor fd_;
  FileMode mode_ = FileMode::reading;
  std::string buffer_;  // appended bytes not yet written, at most 512
};

// Where a listing's lines go, each to be shown with a line end.
using LineSink = std::function<void(std::string_view line)>;

// Hands `showLine` the lines that list the names matching `pattern` ("*.LBL"), read
// through `fs`: the current directory, rows of four 18-character entries, the free
// space. Conditions:
// fileNotFound (nothing matches, after the first line), badFileName, deviceUnavailable,
// diskNotReady, diskMediaError.
void listDirectory(FileSystem& fs, std::string_view pattern, const LineSink& showLine);

}  // namespace vostra
