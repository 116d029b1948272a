#pragma once
// A fresh directory for one test (the program's working directory: host files, LOG.DAT),
// removed with everything in it when the object goes.

#include <filesystem>
#include <string>
#include <string_view>

namespace vostra::e2e {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }
  // Writes `bytes` to `name` in the directory (binary, replacing any file).
  void write(std::string_view name, std::string_view bytes) const;
  // The whole content of `name`; empty when it does not exist.
  std::string read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace vostra::e2e
