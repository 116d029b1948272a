#pragma once
// DOS file names on a POSIX file system. A name is an optional drive letter and colon,
// an optional path with "\" or "/" separators and a name; letters are upper-cased.
// There is one drive: any drive letter names the current drive, so "C:LOG.DAT" and
// "LOG.DAT" are the same file. A typed name finds its file whatever the case on disk
// (an exact match first); a file that does not exist yet gets the upper-case name.

#include <string>
#include <string_view>

#include "platform/base/ErrorCondition.h"
#include "platform/files/FileSystem.h"

namespace vostra {

// The text with a to z turned into A to Z; every other byte stays.
std::string dosUpper(std::string_view text);

// Raises badFileNameOrNumber for an empty name and badFileName for a character below 32,
// one of  " + , : ; < = > [ ] |
// (a colon is allowed only after a leading drive letter), or * and ? unless `wildcards`.
void checkDosName(std::string_view name, bool wildcards);

struct DosPath {
  std::string directory;  // "" for the current directory, otherwise ending in "/"
  std::string name;       // the last component, upper case
};
// Drops the drive letter, maps "\" to "/", upper-cases and splits off the last component.
DosPath splitDosName(std::string_view name);

// A name of 1 to 8 characters with an optional "." and 1 to 3 more, none of them a
// character that a DOS name cannot hold.
bool fitsEightThree(std::string_view name);

// DOS wildcard matching of an upper-case 8.3 name: each part of the pattern is compared
// character by character, "?" matching any character (or none at the end of a part)
// and "*" the rest of its part. "*.LBL" matches DEMO.LBL; "*" matches names without an
// extension only.
bool matchesDosPattern(std::string_view pattern, std::string_view name);

struct HostPath {
  std::string path;    // the path to hand to the file system
  bool exists = false; // the last component was found on disk
};
// Finds `name` on disk, through `fs`. A directory component that does not exist raises
// `missingDirectory` (pathNotFound when opening a file, fileNotFound when listing); a
// drive without a medium and other failures to read a directory raise their errno condition.
HostPath resolveHostPath(FileSystem& fs, const DosPath& name, Condition missingDirectory);
// The directory of `name` as the file system knows it ("." for the current one).
std::string resolveDirectory(FileSystem& fs, const DosPath& name, Condition missingDirectory);

}  // namespace vostra
