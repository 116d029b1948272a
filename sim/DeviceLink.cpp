/*
 * Puts a symlink in place by renaming a temporary one, and later unlinks it only if it still holds
 * the same target. An empty linkPath_ means that the object owns no link. Moving from an object,
 * remove() and a failed constructor leave that state, so a second remove() does nothing.
 */
#include "DeviceLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace vostra::sim {
namespace {

std::string readLink(const std::string& path) {
  char buffer[4096];
  ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
  // readlink does not end the text with a null, so the string is built from the returned length.
  return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

DeviceLink::DeviceLink(std::string linkPath, std::string target)
    : linkPath_(std::move(linkPath)), target_(std::move(target)) {
  struct stat existing {};
  if (::lstat(linkPath_.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    throw std::system_error(EEXIST, std::generic_category(), linkPath_ + " exists and is not a symlink");
  }
  // Made under a temporary name and renamed over the old link, so the name never dangles.
  std::string temporary = linkPath_ + ".tmp" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(target_.c_str(), temporary.c_str()) != 0 || ::rename(temporary.c_str(), linkPath_.c_str()) != 0) {
    // Saved first because the unlink below can overwrite errno.
    int error = errno;
    ::unlink(temporary.c_str());
    linkPath_.clear();
    throw std::system_error(error, std::generic_category(), "making the link");
  }
}

DeviceLink::~DeviceLink() { remove(); }

DeviceLink::DeviceLink(DeviceLink&& other) noexcept
    : linkPath_(std::exchange(other.linkPath_, {})), target_(std::move(other.target_)) {}

DeviceLink& DeviceLink::operator=(DeviceLink&& other) noexcept {
  if (this != &other) {
    remove();
    // The exchange empties the source for certain, so its destructor cannot remove the link that
    // now belongs here.
    linkPath_ = std::exchange(other.linkPath_, {});
    target_ = std::move(other.target_);
  }
  return *this;
}

void DeviceLink::remove() {
  if (linkPath_.empty()) return;
  if (readLink(linkPath_) == target_) ::unlink(linkPath_.c_str());
  linkPath_.clear();
}

}  // namespace vostra::sim
