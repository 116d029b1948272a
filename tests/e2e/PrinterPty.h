#pragma once
// The printer's end of a serial line: a pseudo-terminal whose slave the program opens as
// "COM1:" (pass environment() to UtilProcess::Options) and whose master the test holds.
//
//   PrinterPty printer;
//   UtilProcess::Options options;
//   options.environment.push_back(printer.environment());
//   UtilProcess util(options);
//   util.alsoDrain(printer);                       // every wait reads the line too
//   ASSERT_TRUE(util.waitUntil([&] { return printer.hasReceived("\x02W"); }));
//   printer.send("NAME1\r");

#include <string>
#include <string_view>
#include <utility>

#include "Drainable.h"
#include "platform/base/FileDescriptor.h"

namespace vostra::e2e {

class PrinterPty : public Drainable {
 public:
  PrinterPty();

  const std::string& path() const { return path_; }
  // {"VOSTRA_COM1", path()}; `variable` names another port, e.g. "VOSTRA_COM2".
  std::pair<std::string, std::string> environment(std::string variable = "VOSTRA_COM1") const;

  // Every byte received so far (drains first).
  const std::string& received();
  bool hasReceived(std::string_view bytes) { return received().find(bytes) != std::string::npos; }
  void clearReceived() { received_.clear(); }
  // Waits, draining only this line, until `bytes` has arrived.
  bool waitForBytes(std::string_view bytes, milliseconds timeout = kDefaultTimeout);

  // Bytes from the printer to the program.
  void send(std::string_view bytes);
  // Writes as much of `bytes` as the line takes now, without waiting; returns how many.
  std::size_t sendWhatFits(std::string_view bytes);
  // Closes the printer's end (and the held slave): the program sees a hang-up.
  void hangUp();

  int pollDescriptor() const override { return master_.get(); }
  void drain() override;

 private:
  FileDescriptor master_;
  FileDescriptor slave_;  // held so that the line is never hung up between the program's opens
  std::string path_;
  std::string received_;
};

}  // namespace vostra::e2e
