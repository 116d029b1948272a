// listDirectory: the names of the current directory that match a pattern, four
// 18-character entries to a row, then the free space of the drive.

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/DosName.h"
#include "platform/ErrorCondition.h"
#include "platform/FileSystem.h"
#include "platform/HostFile.h"

namespace vostra {
namespace {

constexpr int kEntryWidth = 18;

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
std::vector<Listed> matchingEntries(const std::string& directory, const std::string& pattern) {
  auto entries = fileSystem().readDirectory(directory);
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

void listDirectory(std::string_view pattern) {
  checkDosName(pattern, true);
  DosPath dos = splitDosName(pattern);
  if (dos.name.empty()) throw ErrorCondition(Condition::badFileNameOrNumber);
  FileSystem& fs = fileSystem();
  Console& con = console();

  auto current = fs.currentDirectory();
  if (!current) raiseErrno(Condition::fileNotFound);
  con.writeLine(*current);

  std::string directory = resolveDirectory(dos, Condition::fileNotFound);
  std::vector<Listed> listed = matchingEntries(directory, dos.name);
  if (listed.empty()) throw ErrorCondition(Condition::fileNotFound);
  for (const auto& entry : listed) {
    con.write(entryText(entry));
    if (con.cursorColumn() - 1 + kEntryWidth >= 80) con.writeLine();
  }
  con.writeLine();

  auto freeBytes = fs.freeBytes(directory);
  if (!freeBytes) raiseErrno(Condition::deviceIoError);
  con.writeLine(" " + std::to_string(*freeBytes) + " Bytes free");
}

}  // namespace vostra
