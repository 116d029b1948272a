#pragma once
// A symlink that makes the device reachable under a fixed name (--link). It replaces a
// stale symlink left by an earlier run, refuses to replace anything else, and is removed
// on destruction if it still points where it was made to point.

#include <string>

namespace vostra::sim {

class DeviceLink {
 public:
  DeviceLink() = default;
  // Throws std::system_error when the link cannot be made.
  DeviceLink(std::string linkPath, std::string target);
  ~DeviceLink();
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;
  DeviceLink(DeviceLink&& other) noexcept;
  DeviceLink& operator=(DeviceLink&& other) noexcept;

  // Removes the link now (as on destruction).
  void remove();

 private:
  std::string linkPath_;
  std::string target_;
};

}  // namespace vostra::sim
