#include "platform/files/HostFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/files/DosName.h"
#include "platform/base/ErrorCondition.h"
#include "platform/files/FileSystem.h"
#include "platform/base/TextLimits.h"

namespace vostra {
namespace {

constexpr std::size_t kBufferSize = 512;
constexpr std::size_t kEndSearch = 128;
constexpr char kEndOfFile = 26;

// Opening for reading is an existence test: every failure is "not found" except the
// ones that say why the file cannot be reached.
Condition readingCondition(int error) {
  const Condition condition = conditionForErrno(error, Condition::fileNotFound);
  switch (condition) {
    case Condition::badFileName: case Condition::permissionDenied: case Condition::diskNotReady:
    case Condition::diskMediaError: case Condition::pathFileAccessError:
    case Condition::pathNotFound:
      return condition;
    default:
      return Condition::fileNotFound;
  }
}

Condition openCondition(int error, FileMode mode, bool existed) {
  if (mode == FileMode::reading) return readingCondition(error);
  // An existing file that may not be written is read-only; a missing one that cannot
  // be created sits in a write-protected directory.
  if (error == EACCES && existed && mode == FileMode::appending) return Condition::pathFileAccessError;
  return conditionForErrno(error, Condition::fileNotFound);
}

// Non-blocking, so that a FIFO without a peer cannot hold the program in open().
int openFlags(FileMode mode) {
  switch (mode) {
    case FileMode::reading: return O_RDONLY | O_NONBLOCK;
    case FileMode::appending: return O_RDWR | O_CREAT | O_NONBLOCK;
    // A file that went away after its existence test is not found, not made anew: an
    // empty stand-in would be downloaded as if it were the file.
    case FileMode::rawReading: return O_RDONLY | O_NONBLOCK;
  }
  return O_RDONLY | O_NONBLOCK;
}

// Directories, FIFOs and sockets are not files that can be read whole or appended to.
bool openableAsFile(mode_t type) { return !S_ISDIR(type) && !S_ISFIFO(type) && !S_ISSOCK(type); }

}  // namespace

HostFile::~HostFile() { abandon(); }

HostFile::HostFile(FileSystem& fileSystem) : fileSystem_(&fileSystem) {}

HostFile::HostFile(HostFile&& other) noexcept
    : fileSystem_(other.fileSystem_),
      fd_(std::move(other.fd_)), mode_(other.mode_), buffer_(std::exchange(other.buffer_, {})) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    abandon();
    fileSystem_ = other.fileSystem_;
    fd_ = std::move(other.fd_);
    mode_ = other.mode_;
    buffer_ = std::exchange(other.buffer_, {});
  }
  return *this;
}

void HostFile::openFile(std::string_view name, FileMode mode) {
  if (isOpen()) throw ErrorCondition(Condition::fileAlreadyOpen);
  checkDosName(name, false);
  DosPath dos = splitDosName(name);
  if (dos.name.empty()) throw ErrorCondition(Condition::badFileNameOrNumber);
  HostPath where = resolveHostPath(*fileSystem_, dos, Condition::pathNotFound);

  FileSystem& fs = *fileSystem_;
  FileDescriptor fd(fs.open(where.path, openFlags(mode), 0666));
  if (!fd) throw ErrorCondition(openCondition(errno, mode, where.exists));
  struct stat info {};
  if (fs.stat(fd.get(), &info) != 0) raiseErrno(Condition::deviceIoError);
  if (!openableAsFile(info.st_mode)) throw ErrorCondition(Condition::pathFileAccessError);
  if (mode == FileMode::appending) placeAppendPosition(fd.get(), info);
  fd_ = std::move(fd);
  mode_ = mode;
  buffer_.clear();
}

// Writing starts at the first end-of-file character in the last 128 bytes, which is
// cut off with whatever follows it, or at the end of the file.
void HostFile::placeAppendPosition(int fd, const struct stat& info) {
  FileSystem& fs = *fileSystem_;
  off_t size = info.st_size;
  if (S_ISREG(info.st_mode) && size > 0) {
    off_t from = size > static_cast<off_t>(kEndSearch) ? size - static_cast<off_t>(kEndSearch) : 0;
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    ssize_t got = fs.pread(fd, tail.data(), tail.size(), from);
    if (got < 0) raiseErrno(Condition::deviceIoError);
    tail.resize(static_cast<std::size_t>(got));
    if (std::size_t at = tail.find(kEndOfFile); at != std::string::npos) {
      size = from + static_cast<off_t>(at);
      if (fs.truncate(fd, size) != 0) raiseErrno(Condition::deviceIoError);
    }
  }
  if (fs.seek(fd, size, SEEK_SET) < 0 && S_ISREG(info.st_mode)) raiseErrno(Condition::deviceIoError);
}

std::uint64_t HostFile::fileLength() {
  requireOpen();
  if (mode_ == FileMode::appending) flush();
  struct stat info {};
  if (fileSystem_->stat(fd_.get(), &info) != 0) raiseErrno(Condition::deviceIoError);
  return static_cast<std::uint64_t>(info.st_size);
}

std::string HostFile::readBytes(int count) {
  requireMode(FileMode::rawReading);
  if (count < 0 || count > kLongestText) throw ErrorCondition(Condition::illegalFunctionCall);
  std::string bytes(static_cast<std::size_t>(count), '\0');
  std::size_t have = 0;
  while (have < bytes.size()) {
    ssize_t got = fileSystem_->read(fd_.get(), bytes.data() + have, bytes.size() - have);
    if (got < 0) raiseErrno(Condition::deviceIoError);
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

void HostFile::write(std::string_view bytes) {
  requireMode(FileMode::appending);
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) flush();
}

void HostFile::writeLine(std::string_view text) {
  requireMode(FileMode::appending);
  buffer_.append(text);
  buffer_.append("\r\n");
  if (buffer_.size() >= kBufferSize) flush();
}

void HostFile::closeChannel() {
  if (!isOpen()) return;
  try {
    flush();
  } catch (const ErrorCondition&) {
    fileSystem_->close(fd_.release());
    throw;
  }
  // The channel is closed even when the close reports a deferred write error.
  if (fileSystem_->close(fd_.release()) != 0) raiseErrno(Condition::deviceIoError);
}

// Writes the buffered bytes. On failure they are dropped, so that closing the channel
// afterwards does not raise the same condition again.
void HostFile::flush() {
  std::string pending = std::exchange(buffer_, {});
  std::size_t done = 0;
  while (done < pending.size()) {
    ssize_t put = fileSystem_->write(fd_.get(), pending.data() + done, pending.size() - done);
    if (put < 0) raiseErrno(Condition::deviceIoError);
    if (put == 0) throw ErrorCondition(Condition::diskFull);
    done += static_cast<std::size_t>(put);
  }
}

void HostFile::abandon() noexcept {
  if (!isOpen()) return;
  try {
    flush();
  } catch (const ErrorCondition&) {
    // Nothing can report it here; the bytes are lost as on a disk that failed.
  }
  fileSystem_->close(fd_.release());
}

void HostFile::requireOpen() const {
  if (!isOpen()) throw ErrorCondition(Condition::badFileNameOrNumber);
}

void HostFile::requireMode(FileMode mode) const {
  requireOpen();
  if (mode_ != mode) throw ErrorCondition(Condition::badFileMode);
}

}  // namespace vostra
