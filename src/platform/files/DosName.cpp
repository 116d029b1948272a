/*
 * Checks and splits typed DOS names, matches them against patterns and finds the files they mean
 * on a case-sensitive disk. A caller first runs checkDosName, then splitDosName, and hands the
 * resulting DosPath to resolveDirectory or resolveHostPath. These walk the path one component at a
 * time, reading each directory through the FileSystem and replacing the upper-case component with
 * the spelling found there. Pattern matching is separate and works on a fixed 11-character form of
 * both names.
 */
#include "platform/files/DosName.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "platform/base/ErrorCondition.h"
#include "platform/files/FileSystem.h"

namespace vostra {
namespace {

constexpr std::string_view kForbidden = "\"+,:;<=>[]|";

bool forbidden(char c) {
  // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and
  // count as control characters.
  return static_cast<unsigned char>(c) < 32 || kForbidden.find(c) != std::string_view::npos;
}

bool hasDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// The 11-character form of a name or pattern part: `width` characters, "*" filling
// the rest of its part with "?", blanks after a shorter part.
std::string field(std::string_view part, std::size_t width) {
  std::string out;
  for (char c : part) {
    if (out.size() == width) break;
    if (c == '*') {
      out.resize(width, '?');
      break;
    }
    out += c;
  }
  out.resize(width, ' ');
  return out;
}

std::string elevenCharacters(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  return field(base, 8) + field(ext, 3);
}

// The entries of `directory`, or nullopt when it may be searched but not read.
std::optional<std::vector<DirectoryEntry>> entriesOf(FileSystem& fs, const std::string& directory,
                                                     Condition missingDirectory) {
  auto entries = fs.readDirectory(directory);
  if (entries) return entries;
  // Copied at once, so that the tests and the conversion below all see the value readDirectory
  // left.
  int error = errno;
  if (error == ENOENT || error == ENOTDIR) throw ErrorCondition(missingDirectory);
  if (error == EACCES) return std::nullopt;
  throw ErrorCondition(conditionForErrno(error, Condition::deviceIoError));
}

// The entry of `entries` that `upperName` names: the exact name first, then the first
// (in byte order) whose upper-case form matches.
const DirectoryEntry* findEntry(const std::vector<DirectoryEntry>& entries,
                                const std::string& upperName, bool directoriesOnly) {
  const DirectoryEntry* best = nullptr;
  for (const auto& entry : entries) {
    if (directoriesOnly && !entry.isDirectory) continue;
    // An exact match ends the search. Otherwise the smallest name wins, so the result does not
    // depend on the order in which the directory is read: with "Log.dat" and "log.dat" on disk,
    // LOG.DAT finds "Log.dat".
    if (entry.name == upperName) return &entry;
    if (dosUpper(entry.name) == upperName && (!best || entry.name < best->name)) best = &entry;
  }
  return best;
}

// Adds no separator: a directory that is not empty must already end in "/".
std::string joined(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + name;
}

}  // namespace

std::string dosUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void checkDosName(std::string_view name, bool wildcards) {
  if (name.empty()) throw ErrorCondition(Condition::badFileNameOrNumber);
  // The drive's colon is skipped here because the loop rejects any other colon. "C:" alone passes,
  // and splitDosName then gives it an empty name.
  std::size_t start = hasDrive(name) ? 2 : 0;
  for (char c : name.substr(start)) {
    if (forbidden(c)) throw ErrorCondition(Condition::badFileName);
    if (!wildcards && (c == '*' || c == '?')) throw ErrorCondition(Condition::badFileName);
  }
}

DosPath splitDosName(std::string_view name) {
  if (hasDrive(name)) name.remove_prefix(2);
  std::string path = dosUpper(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  std::size_t slash = path.rfind('/');
  // "C:\labels\demo.lbl" has become "/LABELS/DEMO.LBL" by now and splits into "/LABELS/" and
  // "DEMO.LBL".
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool fitsEightThree(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // A trailing dot without an extension, as in "DEMO.", does not fit.
  if (dot != std::string_view::npos && ext.empty()) return false;
  // The split was at the first dot, so a dot found here is a second one, as in "A.B.C".
  auto bad = [](char c) { return forbidden(c) || c == ' ' || c == '.' || c == '*' || c == '?' ||
                                 c == '/' || c == '\\'; };
  return std::none_of(base.begin(), base.end(), bad) && std::none_of(ext.begin(), ext.end(), bad);
}

bool matchesDosPattern(std::string_view pattern, std::string_view name) {
  std::string want = elevenCharacters(pattern);
  std::string have = elevenCharacters(name);
  // "?" also matches the padding blanks, which is how "A?.LBL" matches A.LBL.
  for (std::size_t i = 0; i < want.size(); ++i)
    if (want[i] != '?' && want[i] != have[i]) return false;
  return true;
}

std::string resolveDirectory(FileSystem& fs, const DosPath& name, Condition missingDirectory) {
  const std::string& typed = name.directory;
  std::string resolved = typed.starts_with('/') ? "/" : "";
  std::size_t pos = typed.starts_with('/') ? 1 : 0;
  while (pos < typed.size()) {
    // A slash is always found, because splitDosName leaves a directory that ends in one.
    std::size_t slash = typed.find('/', pos);
    std::string component = typed.substr(pos, slash - pos);
    pos = slash + 1;
    if (component.empty()) continue;
    // readDirectory leaves out "." and "..", so looking them up would fail; they are passed on as
    // typed.
    if (component != "." && component != "..") {
      auto entries = entriesOf(fs, resolved.empty() ? "." : resolved, missingDirectory);
      // In a directory that may not be read the spelling on disk is unknown, so the component
      // stays in upper case.
      if (entries) {
        const DirectoryEntry* found = findEntry(*entries, component, true);
        if (!found) throw ErrorCondition(missingDirectory);
        component = found->name;
      }
    }
    resolved += component + "/";
  }
  return resolved.empty() ? "." : resolved;
}

HostPath resolveHostPath(FileSystem& fs, const DosPath& name, Condition missingDirectory) {
  std::string directory = resolveDirectory(fs, name, missingDirectory);
  // resolveDirectory gives "." for the current directory; joining that would turn LOG.DAT into
  // ".LOG.DAT", so the prefix stays empty.
  std::string prefix = name.directory.empty() ? "" : directory;
  auto entries = entriesOf(fs, directory, missingDirectory);
  // Here `exists` being false only means that the name could not be looked up; the file may still
  // be there.
  if (!entries) return {joined(prefix, name.name), false};
  const DirectoryEntry* found = findEntry(*entries, name.name, false);
  if (!found) return {joined(prefix, name.name), false};
  return {joined(prefix, found->name), true};
}

}  // namespace vostra
