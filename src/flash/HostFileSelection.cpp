#include "flash/HostFileSelection.h"

#include <string>

#include "platform/files/HostFile.h"
#include "ui/Layout.h"
#include "ui/TextField.h"

namespace vostra {
namespace {

constexpr int kRuleTop = 12, kRuleBottom = 21, kListTop = 13, kListBottom = 20;
constexpr int kEntryTop = 22, kEntryBottom = 24;
constexpr double kMessageSeconds = 1.0;
// What a file name may hold (BS deletes, Esc cancels); a label format name also spaces.
constexpr std::string_view kNameFieldChars = "\x02\x08\x1b_-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The steps of showHostFiles that run under its trap.
enum class ListStep { rules = 2, clearArea = 3, listing = 4 };

void clearListArea(Console& console) {
  console.setViewport(kListTop, kListBottom);
  console.clearViewport();
}

void runListStep(Console& console, FileSystem& fs, ListStep step, std::string_view extension) {
  switch (step) {
    case ListStep::rules:
      console.setViewport(kRuleTop, kRuleBottom);
      drawFrameLine(console);
      console.moveCursor(kRuleBottom, 1);
      drawFrameLine(console);
      break;
    case ListStep::clearArea:
      clearListArea(console);
      break;
    case ListStep::listing:
      listDirectory(fs, "*" + std::string(extension),
                    [&console](std::string_view line) { console.writeLine(line); });
      break;
  }
}

ListStep nextStep(ListStep step) { return static_cast<ListStep>(static_cast<int>(step) + 1); }

std::string_view lastThree(std::string_view text) {
  return text.size() > 3 ? text.substr(text.size() - 3) : text;
}

void clearEntryArea(Console& console) {
  console.setViewport(kEntryTop, kEntryBottom);
  console.clearViewport();
}

// Waits for R or Q (either case); every other key is ignored.
char retryOrQuit(Console& console) {
  for (;;) {
    char key = console.waitKey()[0];
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    if (key == 'R' || key == 'Q') return key;
  }
}

// A drive that is not ready, in either trap: the notice in the area `clearArea` blanks before and
// after it; R retries, Q cancels the selection.
TrapOutcome driveNotReady(Console& console, void (*clearArea)(Console&)) {
  clearArea(console);
  showCentered(console, "<ERROR - Drive Not Ready>", true);
  showCentered(console, "Press R to retry, Q to quit", true);
  const char key = retryOrQuit(console);
  clearArea(console);
  return key == 'R' ? TrapOutcome::retry : TrapOutcome::cancelled;
}

// Leaves `text` on row 23 for one second, measured on the console's clock.
void showForOneSecond(Console& console, std::string_view text) {
  clearEntryArea(console);
  console.writeLine();
  showCentered(console, text, true);
  console.pause(kMessageSeconds);
  clearEntryArea(console);
}

// A refused name: its message for one second, then the keys typed ahead are dropped
// before the entry starts again. A paste would otherwise fill the field eight letters at
// a time, each try a second of message, and Esc would wait behind all of it.
TrapOutcome refuseName(Console& console, std::string_view message) {
  showForOneSecond(console, message);
  flushKeyboard(console);
  return TrapOutcome::restartStep;
}

// Steps 2 to 4 of enterFileName: the name typed, empty when the operator gave none.
std::string askFileName(Console& console) {
  clearEntryArea(console);
  console.moveCursor(23, 20);
  console.write("Enter Filename");
  console.moveCursor(22, 46);
  return runTextField(console, kNameFieldChars, 8);
}

}  // namespace

TrapOutcome fileListTrap(Console& console, const ErrorCondition& condition,
                         std::string_view extension) {
  switch (condition.condition()) {
    case Condition::fileNotFound:
      showCentered(console, "<ERROR - No " + std::string(lastThree(extension)) + " Files Found>", true);
      return TrapOutcome::cancelled;
    case Condition::diskNotReady:
      return driveNotReady(console, clearListArea);
    default:
      return TrapOutcome::otherFailure;
  }
}

bool showHostFiles(Console& console, FileSystem& fs, std::string_view extension) {
  ListStep step = ListStep::rules;
  for (;;) {
    try {
      for (; step <= ListStep::listing; step = nextStep(step))
        runListStep(console, fs, step, extension);
      return true;
    } catch (const ErrorCondition& condition) {
      const TrapOutcome outcome =
          handleTrapped([&] { return fileListTrap(console, condition, extension); });
      if (outcome == TrapOutcome::cancelled) return false;
      if (outcome == TrapOutcome::otherFailure) break;
    }
  }
  // One more try without a local trap: a second failure reaches the program-wide one.
  clearListArea(console);
  runListStep(console, fs, step, extension);
  return false;
}

TrapOutcome fileNameTrap(Console& console, const ErrorCondition& condition) {
  switch (condition.condition()) {
    case Condition::fileNotFound:
      return refuseName(console, "<ERROR - File Not Found>");
    case Condition::badFileName:
      return refuseName(console, "<ERROR - Invalid File Name>");
    case Condition::diskNotReady:
      return driveNotReady(console, clearEntryArea);
    default:
      clearEntryArea(console);
      return TrapOutcome::restartStep;
  }
}

std::optional<std::string> enterFileName(Console& console, HostFile& hostFile,
                                         std::string_view extension) {
  for (;;) {
    std::string name;
    TrapOutcome outcome = TrapOutcome::retry;
    while (outcome == TrapOutcome::retry) {
      try {
        if (name.empty()) name = askFileName(console);
        if (!name.empty()) hostFile.openFile(name + std::string(extension), FileMode::reading);
        clearEntryArea(console);
        if (name.empty()) return std::nullopt;
        return name;
      } catch (const ErrorCondition& condition) {
        outcome = handleTrapped([&] { return fileNameTrap(console, condition); });
      }
    }
    if (outcome == TrapOutcome::cancelled) return std::nullopt;
  }
}

std::optional<std::string> chooseHostFile(Console& console, FileSystem& fs, HostFile& hostFile,
                                          std::string_view extension,
                                          void (*onEntryCancelled)(Console&)) {
  if (!showHostFiles(console, fs, extension)) return std::nullopt;
  std::optional<std::string> name = enterFileName(console, hostFile, extension);
  hostFile.closeChannel();
  if (!name && onEntryCancelled) onEntryCancelled(console);
  return name;
}

std::optional<std::string> enterLabelFormatName(Console& console) {
  console.moveCursor(14, 50);
  console.write("Enter Label Format Name:");
  console.moveCursor(15, 55);
  std::string name = runTextField(console, std::string(kNameFieldChars) + " ", 16);
  console.moveCursor(14, 50);
  console.writeLine(std::string(24, ' '));
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace vostra
