#pragma once
// The printer at work: one loop that waits on the line and the termination signals,
// takes in what arrives (flow control, the --hangup-after fault), lets the printer take
// bytes out of its buffer at its rate, decodes and carries out the commands, and sends
// back flow control and answers.

#include <cstdint>

#include "CommandDecoder.h"
#include "InputBuffer.h"
#include "Options.h"
#include "Outbox.h"
#include "Printer.h"
#include "PseudoTerminal.h"
#include "Transcript.h"
#include "platform/base/Clock.h"

namespace vostra::sim {

enum class StopReason { Signal, Idle, Hangup };

class Simulator {
 public:
  Simulator(const Options& options, PseudoTerminal& line, Printer& printer, Transcript& transcript, Clock& clock);

  StopReason run();

 private:
  // Returns false once the line has been hung up.
  bool receive(double now);
  void accept(std::string_view bytes, double now);
  void process(double now);
  void carryOut(const DecodedCommand& command, double now);
  void endImageBySilence(double now);
  void sendFlow(char byte, const char* what);
  int pollTimeoutMs(double now) const;
  bool idleTooLong(double now) const;
  bool imageSilent(double now) const;

  const Options& options_;
  PseudoTerminal& line_;
  Printer& printer_;
  Transcript& transcript_;
  Clock& clock_;
  InputBuffer buffer_;
  CommandDecoder decoder_;
  Outbox outbox_;
  std::uint64_t received_ = 0;
  double lastArrival_ = 0.0;
};

}  // namespace vostra::sim
