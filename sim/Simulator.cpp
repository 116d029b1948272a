/*
 * Moves bytes from the line through the input buffer and decoder to the printer, and flow control
 * and answers back through the outbox. Each pass of run waits in poll, drains the buffer, reads
 * once, drains again, checks the silence limits and writes what is due. The time is taken once
 * after the wait and passed down as now, so these steps share one moment. received_ supplies the
 * transcript's byte offsets and the count for the hang-up limit.
 */
#include "Simulator.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

#include "Faults.h"
#include "platform/base/Signals.h"
#include "platform/base/ControlCharacters.h"

namespace vostra::sim {
namespace {

constexpr char kOverflow = 'v';
constexpr double kDrainTick = 0.010;  // the printer takes bytes out in steps of at least 10 ms
constexpr std::size_t kReadSize = 65536;

FlowSettings flowSettings(const Options& options) {
  return {options.bufferBytes, options.rate, options.highWater, options.lowWater, options.faults.neverXon};
}

}  // namespace

Simulator::Simulator(const Options& options, PseudoTerminal& line, Printer& printer, Transcript& transcript,
                     Clock& clock)
    : options_(options),
      line_(line),
      printer_(printer),
      transcript_(transcript),
      clock_(clock),
      buffer_(flowSettings(options)),
      lastArrival_(clock.monotonicSeconds()) {}

StopReason Simulator::run() {
  while (!terminationRequested()) {
    double now = clock_.monotonicSeconds();
    // POLLOUT is asked for only when something is due; a line that can take bytes would otherwise
    // end every wait at once.
    pollfd fds[2] = {{line_.master(), static_cast<short>(POLLIN | (outbox_.hasDue(now) ? POLLOUT : 0)), 0},
                     {terminationWakeDescriptor(), POLLIN, 0}};
    int ready = ::poll(fds, 2, pollTimeoutMs(now));
    if (ready < 0 && errno != EINTR) break;
    now = clock_.monotonicSeconds();
    // Removes what fell due during the wait, so new bytes meet the buffer at its present level.
    process(now);
    if ((fds[0].revents & POLLIN) && !receive(now)) return StopReason::Hangup;
    process(now);
    if (imageSilent(now)) endImageBySilence(now);
    outbox_.writeDue(line_.master(), now, transcript_);
    if (idleTooLong(now)) return StopReason::Idle;
  }
  return StopReason::Signal;
}

bool Simulator::receive(double now) {
  char bytes[kReadSize];
  ssize_t count = ::read(line_.master(), bytes, sizeof bytes);
  if (count <= 0) return true;  // EAGAIN, or nobody has the device open: nothing arrived
  std::string_view arrived(bytes, static_cast<std::size_t>(count));
  const auto& limit = options_.faults.hangupAfter;
  // With a limit of 100, 90 received and 20 arriving, the first 10 are accepted and the rest
  // dropped. Reaching the limit ends the loop, so received_ is not past it here and the
  // subtraction does not wrap.
  if (limit && received_ + arrived.size() >= *limit) {
    accept(arrived.substr(0, *limit - received_), now);
    transcript_.event("HANGUP", "received=" + std::to_string(received_));
    line_.hangUp();
    return false;
  }
  accept(arrived, now);
  return true;
}

void Simulator::accept(std::string_view bytes, double now) {
  transcript_.received(received_, bytes);
  Arrival arrival = buffer_.accept(bytes, now);
  // Offsets count lost bytes too: with 1000 received before and 10 of 16 accepted, the loss starts
  // at 1010 and the next chunk at 1016.
  if (arrival.lost > 0) transcript_.lost(received_ + arrival.accepted, arrival.lost);
  received_ += bytes.size();
  lastArrival_ = now;
  if (arrival.sendXoff) sendFlow(kXoff, "XOFF");
  if (arrival.sendOverflow) sendFlow(kOverflow, "OVERFLOW");
  // XOFF goes out before anything else is done: on a pseudo-terminal the sender is far
  // faster than any line, and every moment of delay is more bytes past the mark.
  if (arrival.sendXoff || arrival.sendOverflow) outbox_.writeDue(line_.master(), now, transcript_);
}

void Simulator::process(double now) {
  std::string taken = buffer_.drain(now);
  DecodedCommands commands;
  for (char byte : taken) {
    decoder_.feed(static_cast<std::uint8_t>(byte), commands);
    for (const auto& command : commands) carryOut(command, now);
    commands.clear();
  }
  if (buffer_.takeXon()) sendFlow(kXon, "XON");
}

void Simulator::endImageBySilence(double now) {
  DecodedCommands commands;
  decoder_.silence(commands);
  for (const auto& command : commands) carryOut(command, now);
}

void Simulator::carryOut(const DecodedCommand& command, double now) {
  transcript_.command(command);
  auto lines = printer_.apply(command);
  if (!lines) return;
  auto reply = planReply(options_.faults, *lines, options_.crlf);
  if (!reply) {
    transcript_.event("NOTE", "no reply (--no-reply)");
    return;
  }
  outbox_.schedule(std::move(reply->bytes), now + reply->delaySeconds);
}

void Simulator::sendFlow(char byte, const char* what) {
  transcript_.event("FLOW", std::string(what) + " level=" + std::to_string(buffer_.level()));
  outbox_.urgent(std::string(1, byte));
}

int Simulator::pollTimeoutMs(double now) const {
  double wake = std::numeric_limits<double>::infinity();
  // At 2400 bytes per second a byte falls due about every 0.4 ms; the 10 ms floor takes some 24
  // per wake instead.
  if (!buffer_.empty()) wake = std::min(wake, std::max(buffer_.nextDrainTime(), now + kDrainTick));
  // Not being due means that no urgent bytes wait, so the outbox holds an answer and nextDue may
  // read the front one.
  if (!outbox_.empty() && !outbox_.hasDue(now)) wake = std::min(wake, outbox_.nextDue());
  // The silence limits run only while there is nothing else to do.
  if (decoder_.inImage() && buffer_.empty())
    wake = std::min(wake, lastArrival_ + options_.imageSilenceMs / 1000.0);
  if (options_.exitAfterIdleSeconds && buffer_.empty())
    wake = std::min(wake, lastArrival_ + *options_.exitAfterIdleSeconds);
  if (std::isinf(wake)) return -1;
  // Rounded up, because 0.4 ms cut to 0 would make poll return early again and again. A time
  // already past gives 0, and a wait over a minute is cut to one, after which it is worked out
  // anew.
  return static_cast<int>(std::clamp(std::ceil((wake - now) * 1000.0), 0.0, 60000.0));
}

bool Simulator::imageSilent(double now) const {
  return decoder_.inImage() && buffer_.empty() && now - lastArrival_ >= options_.imageSilenceMs / 1000.0;
}

bool Simulator::idleTooLong(double now) const {
  return options_.exitAfterIdleSeconds && buffer_.empty() && now - lastArrival_ >= *options_.exitAfterIdleSeconds;
}

}  // namespace vostra::sim
