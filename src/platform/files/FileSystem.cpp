/*
 * Passes file and directory operations on to POSIX and reports failure as the system does, by a
 * negative result or an empty optional with the cause in errno. Callers such as raiseErrno turn
 * that errno into a condition, so each method must leave it intact. Opening, reading and writing
 * restart when a signal interrupts them, but a short read or write is returned as it is.
 */
#include "platform/files/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace vostra {
namespace {

bool isDirectoryAt(int dirFd, const dirent& entry) {
  // Some file systems give no type, and a link's own type says nothing about its target. Both
  // cases need fstatat, which follows links; a dangling link fails there and counts as no
  // directory.
  if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return entry.d_type == DT_DIR;
  struct stat info {};
  return ::fstatat(dirFd, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int FileSystem::open(const std::string& path, int flags, mode_t mode) {
  int fd;
  // O_CLOEXEC is added to every open, so that a program started by exec does not inherit the
  // descriptor.
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t FileSystem::read(int fd, void* data, std::size_t size) {
  ssize_t n;
  do n = ::read(fd, data, size);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t FileSystem::pread(int fd, void* data, std::size_t size, off_t offset) {
  ssize_t n;
  do n = ::pread(fd, data, size, offset);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t FileSystem::write(int fd, const void* data, std::size_t size) {
  ssize_t n;
  do n = ::write(fd, data, size);
  while (n < 0 && errno == EINTR);
  return n;
}

off_t FileSystem::seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }

int FileSystem::truncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int FileSystem::stat(int fd, struct stat* info) { return ::fstat(fd, info); }

// Not repeated on EINTR: Linux has released the descriptor by then, and a second close could hit
// one that was just opened.
int FileSystem::close(int fd) { return ::close(fd); }

std::optional<std::vector<DirectoryEntry>> FileSystem::readDirectory(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return std::nullopt;
  std::vector<DirectoryEntry> entries;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") entries.push_back({name, isDirectoryAt(::dirfd(dir), *entry)});
    // readdir returns null both at the end and on failure, and only errno tells them apart.
    // isDirectoryAt may have set it, so it is cleared before each call.
    errno = 0;
  }
  // Saved because closedir may overwrite it.
  int error = errno;
  ::closedir(dir);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  return entries;
}

std::optional<std::string> FileSystem::currentDirectory() {
  char path[PATH_MAX];
  if (!::getcwd(path, sizeof path)) return std::nullopt;
  return std::string(path);
}

std::optional<std::uint64_t> FileSystem::freeBytes(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  // Widened before multiplying so that the product is formed in 64 bits; f_bavail counts the
  // blocks open to unprivileged users.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace vostra
