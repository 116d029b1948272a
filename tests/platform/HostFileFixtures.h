#pragma once
// Helpers for host file tests: a fresh scratch directory as the current directory
// (support/ScratchDirectory.h), and a file system that fails chosen calls with a chosen
// errno.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files/FileSystem.h"
#include "support/ScratchDirectory.h"

namespace vostra::testing {

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The real file system, except that each call named here fails with its errno for
// its next `times` calls (0 errno: no failure). Handed to what the test runs.
class InjectingFileSystem final : public FileSystem {
 public:
  struct Failure {
    int error = 0;
    int times = 0;
    bool take() {
      if (error == 0 || times == 0) return false;
      if (times > 0) --times;
      errno = error;
      return true;
    }
  };
  Failure openFailure, readFailure, writeFailure, closeFailure, directoryFailure, freeFailure;

  // Fails every call of this kind from now on.
  static Failure always(int error) { return {error, -1}; }
  static Failure once(int error) { return {error, 1}; }

  int open(const std::string& path, int flags, mode_t mode) override {
    return openFailure.take() ? -1 : FileSystem::open(path, flags, mode);
  }
  ssize_t read(int fd, void* data, std::size_t size) override {
    return readFailure.take() ? -1 : FileSystem::read(fd, data, size);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    return writeFailure.take() ? -1 : FileSystem::write(fd, data, size);
  }
  int close(int fd) override {
    int result = FileSystem::close(fd);  // the descriptor is gone either way
    return closeFailure.take() ? -1 : result;
  }
  std::optional<std::vector<DirectoryEntry>> readDirectory(const std::string& dir) override {
    if (directoryFailure.take()) return std::nullopt;
    return FileSystem::readDirectory(dir);
  }
  std::optional<std::uint64_t> freeBytes(const std::string& path) override {
    if (freeFailure.take()) return std::nullopt;
    return fixedFreeBytes ? fixedFreeBytes : FileSystem::freeBytes(path);
  }
  std::optional<std::uint64_t> fixedFreeBytes;
};

}  // namespace vostra::testing
