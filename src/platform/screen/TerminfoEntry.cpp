/*
 * Copies the listed capabilities out of the terminfo library into two maps, then frees the
 * library's entry. Lookups afterwards search only the maps, where a missing string reads as empty
 * and a missing number as -1. A capability that is in none of the lists therefore looks absent
 * even if the terminal has it, unless set adds it.
 */
#include "platform/screen/TerminfoEntry.h"

// curses.h only declares use_env (which libtinfo holds) and the OK and FALSE values;
// nothing of curses' screen is used or linked.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace vostra {
namespace {

// Every capability that the painter and the terminal use.
constexpr const char* kStrings[] = {
    "cup", "csr", "ind", "clear", "sgr0", "bold", "blink", "rev", "setaf", "setab",
    "acsc", "smacs", "rmacs", "enacs", "ich1", "ich", "smir", "rmir",
    "civis", "cnorm", "cvvis", "Ss", "Se", "bel", "smcup", "rmcup", "rmkx"};
constexpr const char* kFlags[] = {"am", "xenl", "bce"};
constexpr const char* kNumbers[] = {"colors", "lines", "cols"};

std::string withoutPadding(const char* value) {
  std::string result;
  for (const char* p = value; *p != '\0'; ++p) {
    // The inner loop stops on '>' and the outer step passes it, so "ab$<5>c" gives "abc". An
    // unclosed "$<" drops the rest; the break keeps the outer step from passing the final NUL.
    if (p[0] == '$' && p[1] == '<') {  // padding: "$<5>", "$<100/>"
      while (*p != '\0' && *p != '>') ++p;
      if (*p == '\0') break;
      continue;
    }
    result += *p;
  }
  return result;
}

}  // namespace

TerminfoEntry TerminfoEntry::load(const char* type) {
  const char* name = type ? type : std::getenv("TERM");
  if (name == nullptr || *name == '\0')
    throw std::runtime_error("TERM is not set: the terminal type is unknown");
  // Has to precede setupterm, which works out the size under this setting.
  use_env(FALSE);  // the size comes from the terminal itself, never from LINES/COLUMNS
  int error = 0;
  // With a null error pointer, setupterm would print a message and exit the program instead of
  // returning.
  if (setupterm(name, STDOUT_FILENO, &error) != OK)
    throw std::runtime_error(std::string("unknown terminal type \"") + name + "\"");
  TerminfoEntry entry;
  for (const char* capability : kStrings) {
    const char* value = tigetstr(capability);
    // tigetstr gives null for a capability the entry lacks and -1 for a name that is no string
    // capability.
    if (value != nullptr && value != reinterpret_cast<const char*>(-1))
      entry.strings_[capability] = withoutPadding(value);
  }
  // Only set flags are stored; for the others number gives -1, which flag reads as false.
  for (const char* capability : kFlags)
    if (tigetflag(capability) > 0) entry.numbers_[capability] = 1;
  for (const char* capability : kNumbers)
    if (int value = tigetnum(capability); value >= 0) entry.numbers_[capability] = value;
  // The strings from tigetstr belong to this entry, so it is freed only after the copying.
  del_curterm(cur_term);
  if (entry.string("cup").empty())
    throw std::runtime_error(std::string("the terminal type \"") + name + "\" cannot move the cursor");
  return entry;
}

const std::string& TerminfoEntry::string(std::string_view name) const {
  // Static, so that the reference returned for a missing name stays valid.
  static const std::string none;
  auto found = strings_.find(name);
  return found == strings_.end() ? none : found->second;
}

bool TerminfoEntry::flag(std::string_view name) const { return number(name) > 0; }

int TerminfoEntry::number(std::string_view name) const {
  auto found = numbers_.find(name);
  return found == numbers_.end() ? -1 : found->second;
}

void TerminfoEntry::set(std::string_view name, std::string value) {
  if (value.empty())
    strings_.erase(std::string(name));
  else
    strings_[std::string(name)] = std::move(value);
}

// An absent "colors" reads as -1 and fails the test.
bool TerminfoEntry::hasColours() const {
  return number("colors") >= 8 && !string("setaf").empty() && !string("setab").empty();
}

std::string TerminfoEntry::formatted(const std::string& format, int first, int second) {
  if (format.empty()) return {};
  // The result lies in a buffer that the library reuses, hence the copy. A format "\E[3%p1%dm"
  // with `first` 4 gives "\E[34m"; one that takes a single number ignores `second`.
  const char* text = tiparm(format.c_str(), first, second);
  return text ? std::string(text) : std::string();
}

const std::string& normalCursor(const TerminfoEntry& entry) {
  return entry.string("cnorm").empty() ? entry.string("cvvis") : entry.string("cnorm");
}

// Absent capabilities add nothing. rmcup goes last, so the resets are sent before the terminal
// leaves the alternate screen.
std::string leavingSequence(const TerminfoEntry& entry) {
  return entry.string("rmacs") + entry.string("sgr0") + normalCursor(entry) + entry.string("Se") + entry.string("rmkx") + entry.string("rmcup");
}

}  // namespace vostra
