#pragma once
// The file-system calls that host files and the directory listing make, behind one
// small interface so that tests can inject failures (a drive without a medium, a full
// disk) that a real directory cannot produce on demand. This base class is the real
// file system; the program makes one where it is put together and hands it to what
// reads and writes files. Every call reports failure the POSIX way: -1 (or nullopt)
// with errno set.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vostra {

struct DirectoryEntry {
  std::string name;
  bool isDirectory = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(const std::string& path, int flags, mode_t mode);
  virtual ssize_t read(int fd, void* data, std::size_t size);
  virtual ssize_t pread(int fd, void* data, std::size_t size, off_t offset);
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual off_t seek(int fd, off_t offset, int whence);
  virtual int truncate(int fd, off_t length);
  virtual int stat(int fd, struct stat* info);
  virtual int close(int fd);
  // The entries of `directory` except "." and "..".
  virtual std::optional<std::vector<DirectoryEntry>> readDirectory(const std::string& directory);
  virtual std::optional<std::string> currentDirectory();
  // Bytes an unprivileged user may still write on the file system of `path`.
  virtual std::optional<std::uint64_t> freeBytes(const std::string& path);
};

}  // namespace vostra
