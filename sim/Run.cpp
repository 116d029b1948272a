/*
 * Sets up one run and tears it down again. Flash contents come from the state file if it exists
 * and from the factory set otherwise; they move into the printer, which the simulator then drives
 * until a stop reason comes back. The printer and the simulator hold references to objects
 * declared before them, so the order of the declarations matters.
 */
#include "Run.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "DeviceLink.h"
#include "Printer.h"
#include "PseudoTerminal.h"
#include "Simulator.h"
#include "StateFile.h"
#include "Transcript.h"
#include "platform/base/Clock.h"
#include "platform/base/Signals.h"

namespace vostra::sim {
namespace {

const char* reasonText(StopReason reason) {
  switch (reason) {
    case StopReason::Signal: return "signal";
    case StopReason::Idle: return "idle";
    case StopReason::Hangup: return "hangup";
  }
  return "?";
}

// %g drops trailing zeros: 2400.0 is written as 2400.
std::string formatNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string startFields(const Options& options, const PseudoTerminal& line) {
  return "device=" + line.devicePath() + " link=" + (options.linkPath.empty() ? "-" : options.linkPath) +
         " buffer=" + std::to_string(options.bufferBytes) + " rate=" + formatNumber(options.rate) +
         " high=" + std::to_string(options.highWater) + " low=" + std::to_string(options.lowWater);
}

}  // namespace

int runSimulator(const Options& options) {
  // Installed first, so that a signal during the set-up below is left for the loop in run to find.
  installTerminationSignals();
  SystemClock clock;
  Transcript transcript = options.logPath.empty() ? Transcript() : Transcript(options.logPath, clock);
  FlashStore store = FlashStore::factoryContents();
  if (!options.statePath.empty()) {
    if (auto saved = loadState(options.statePath)) store = std::move(*saved);
  }
  PseudoTerminal line = PseudoTerminal::open();
  DeviceLink link = options.linkPath.empty() ? DeviceLink() : DeviceLink(options.linkPath, line.devicePath());
  transcript.event("START", startFields(options, line));
  // endl flushes, so a program reading this through a pipe gets the path at once; the link has
  // been set up by then.
  std::cout << line.devicePath() << std::endl;

  Printer printer(std::move(store), options.statePath, transcript);
  Simulator simulator(options, line, printer, transcript, clock);
  StopReason reason = simulator.run();
  link.remove();
  transcript.event("EXIT", std::string("reason=") + reasonText(reason));
  return 0;
}

}  // namespace vostra::sim
