// listDirectory: the names of the current directory that match a pattern, four
// 18-character entries to a row, then the free space of the drive, line by line to the
// caller's sink.

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/DosName.h"
#include "platform/base/ErrorCondition.h"
#include "platform/files/FileSystem.h"
#include "platform/files/HostFile.h"

namespace vostra {
namespace {

constexpr std::size_t kEntriesPerRow = 4;

struct Listed {
  std::string name;  // upper case, 8.3
  bool isDirectory = false;
  friend bool operator<(const Listed& a, const Listed& b) { return a.name < b.name; }
  friend bool operator==(const Listed& a, const Listed& b) { return a.name == b.name; }
};

// DEMO.LBL gives "DEMO    .LBL      ": the name in 8 columns, "." and the extension in
// 4, then "<DIR> " or 6 blanks.
std::string entryText(const Listed& entry) {
  std::size_t dot = entry.name.find('.');
  std::string base = entry.name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : entry.name.substr(dot);
  base.resize(8, ' ');
  ext.resize(4, ' ');
  return base + ext + (entry.isDirectory ? "<DIR> " : "      ");
}

// Names that a DOS name can reach: not hidden (a leading "."), 8.3, matching the pattern.
std::vector<Listed> matchingEntries(FileSystem& fs, const std::string& directory,
                                    const std::string& pattern) {
  auto entries = fs.readDirectory(directory);
  if (!entries) {
    if (errno == ENOENT || errno == ENOTDIR) throw ErrorCondition(Condition::fileNotFound);
    raiseErrno(Condition::deviceIoError);
  }
  std::vector<Listed> listed;
  for (const auto& entry : *entries) {
    if (entry.name.starts_with('.') || !fitsEightThree(entry.name)) continue;
    std::string name = dosUpper(entry.name);
    if (matchesDosPattern(pattern, name)) listed.push_back({name, entry.isDirectory});
  }
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  return listed;
}

}  // namespace

void listDirectory(FileSystem& fs, std::string_view pattern, const LineSink& showLine) {
  checkDosName(pattern, true);
  DosPath dos = splitDosName(pattern);
  if (dos.name.empty()) throw ErrorCondition(Condition::badFileNameOrNumber);

  auto current = fs.currentDirectory();
  if (!current) raiseErrno(Condition::fileNotFound);
  showLine(*current);

  std::string directory = resolveDirectory(fs, dos, Condition::fileNotFound);
  std::vector<Listed> listed = matchingEntries(fs, directory, dos.name);
  if (listed.empty()) throw ErrorCondition(Condition::fileNotFound);
  std::string row;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    row += entryText(listed[i]);
    if ((i + 1) % kEntriesPerRow == 0) showLine(std::exchange(row, {}));
  }
  // A full last row is followed by an empty line, a part row ends where it stops.
  showLine(row);

  auto freeBytes = fs.freeBytes(directory);
  if (!freeBytes) raiseErrno(Condition::deviceIoError);
  showLine(" " + std::to_string(*freeBytes) + " Bytes free");
}

}  // namespace vostra
