#include "flash/HostFileSelection.h"

#include <chrono>
#include <string>

#include "app/ErrorRecovery.h"
#include "app/ProgramState.h"
#include "platform/Console.h"
#include "platform/HostFile.h"
#include "ui/Layout.h"
#include "ui/TextField.h"

namespace vostra {
namespace {

constexpr int kRuleTop = 12, kRuleBottom = 21, kListTop = 13, kListBottom = 20;
constexpr int kEntryTop = 22, kEntryBottom = 24;
constexpr double kMessageSeconds = 1.0;

// The steps of showHostFiles that run under its trap.
enum class ListStep { rules = 2, clearArea = 3, listing = 4 };

void clearListArea() {
  console().setViewport(kListTop, kListBottom);
  console().clearViewport();
}

void runListStep(ListStep step) {
  Console& con = console();
  switch (step) {
    case ListStep::rules:
      con.setViewport(kRuleTop, kRuleBottom);
      drawFrameLine();
      con.moveCursor(kRuleBottom, 1);
      drawFrameLine();
      break;
    case ListStep::clearArea:
      clearListArea();
      break;
    case ListStep::listing:
      listDirectory("*" + state().currentExtension);
      break;
  }
}

ListStep nextStep(ListStep step) { return static_cast<ListStep>(static_cast<int>(step) + 1); }

std::string lastThree(const std::string& text) {
  return text.size() > 3 ? text.substr(text.size() - 3) : text;
}

void clearEntryArea() {
  console().setViewport(kEntryTop, kEntryBottom);
  console().clearViewport();
}

// Waits for R or Q (either case); every other key is ignored.
char retryOrQuit() {
  for (;;) {
    char key = console().waitKey();
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    if (key == 'R' || key == 'Q') return key;
  }
}

// Condition 71 in either trap: the notice in the area `clearArea` blanks before and
// after it; R retries, Q cancels the selection.
TrapOutcome driveNotReady(void (*clearArea)()) {
  clearArea();
  showCentered("<ERROR - Drive Not Ready>", true);
  showCentered("Press R to retry, Q to quit", true);
  const char key = retryOrQuit();
  clearArea();
  if (key == 'R') return TrapOutcome::retry;
  state().selectionCancelled = true;
  return TrapOutcome::cancelled;
}

// Leaves `text` on row 23 for one second, measured on the console's clock.
void showForOneSecond(std::string_view text) {
  Console& con = console();
  clearEntryArea();
  con.writeLine();
  showCentered(text, true);
  Clock& clock = con.clock();
  const double end = clock.monotonicSeconds() + kMessageSeconds;
  for (double left = kMessageSeconds; left > 0; left = end - clock.monotonicSeconds())
    con.idle(std::chrono::milliseconds(static_cast<long>(left * 1000.0) + 1), {}, false);
  clearEntryArea();
}

// A refused name: its message for one second, then the keys typed ahead are dropped
// before the entry starts again. A paste would otherwise fill the field eight letters at
// a time, each try a second of message, and Esc would wait behind all of it.
TrapOutcome refuseName(std::string_view message) {
  showForOneSecond(message);
  flushKeyboard();
  return TrapOutcome::restartStep;
}

// Steps 2 to 4 of enterFileName: false when the operator gave no name.
bool askFileName() {
  ProgramState& s = state();
  Console& con = console();
  clearEntryArea();
  con.moveCursor(23, 20);
  con.write("Enter Filename");
  con.moveCursor(22, 46);
  s.chosenFileName = runTextField(s.nameFieldChars, 8);
  return !s.chosenFileName.empty();
}

}  // namespace

TrapOutcome fileListTrap(const ErrorCondition& condition) {
  ProgramState& s = state();
  switch (condition.number()) {
    case 53:
      showCentered("<ERROR - No " + lastThree(s.currentExtension) + " Files Found>", true);
      s.selectionCancelled = true;
      return TrapOutcome::cancelled;
    case 71:
      return driveNotReady(clearListArea);
    default:
      return TrapOutcome::otherFailure;
  }
}

void showHostFiles() {
  ProgramState& s = state();
  s.selectionCancelled = false;
  installTrap(ActiveTrap::fileList);
  ListStep step = ListStep::rules;
  TrapOutcome outcome = TrapOutcome::retry;
  while (outcome == TrapOutcome::retry) {
    try {
      for (; step <= ListStep::listing; step = nextStep(step)) runListStep(step);
      break;
    } catch (const ErrorCondition& condition) {
      installTrap(ActiveTrap::handling);
      outcome = fileListTrap(condition);
      if (outcome == TrapOutcome::retry) installTrap(ActiveTrap::fileList);
    }
  }
  installProgramTrap();
  if (outcome == TrapOutcome::otherFailure) {
    // One more try without a local trap: a second failure reaches the program-wide one.
    s.selectionCancelled = true;
    clearListArea();
    runListStep(step);
  }
}

TrapOutcome fileNameTrap(const ErrorCondition& condition) {
  switch (condition.number()) {
    case 53:
      return refuseName("<ERROR - File Not Found>");
    case 64:
      return refuseName("<ERROR - Invalid File Name>");
    case 71:
      return driveNotReady(clearEntryArea);
    default:
      clearEntryArea();
      return TrapOutcome::restartStep;
  }
}

void enterFileName() {
  ProgramState& s = state();
  for (;;) {
    s.selectionCancelled = false;
    installTrap(ActiveTrap::fileName);
    bool named = false;
    TrapOutcome outcome = TrapOutcome::retry;
    while (outcome == TrapOutcome::retry) {
      try {
        named = named || askFileName();
        if (!named) {
          s.selectionCancelled = true;
          clearEntryArea();
          installProgramTrap();
          return;
        }
        s.hostFile.openFile(s.chosenFileName + s.currentExtension, FileMode::reading);
        clearEntryArea();
        installProgramTrap();
        return;
      } catch (const ErrorCondition& condition) {
        installTrap(ActiveTrap::handling);
        outcome = fileNameTrap(condition);
        if (outcome != TrapOutcome::cancelled) installTrap(ActiveTrap::fileName);
      }
    }
    if (outcome == TrapOutcome::cancelled) {
      installProgramTrap();
      return;
    }
  }
}

void enterLabelFormatName() {
  ProgramState& s = state();
  Console& con = console();
  s.selectionCancelled = false;
  con.moveCursor(14, 50);
  con.write("Enter Label Format Name:");
  con.moveCursor(15, 55);
  s.labelFormatName = runTextField(s.nameFieldChars + " ", 16);
  con.moveCursor(14, 50);
  con.writeLine(std::string(24, ' '));
  if (s.labelFormatName.empty()) s.selectionCancelled = true;
}

}  // namespace vostra
