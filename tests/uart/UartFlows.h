#pragma once
// The operator flows that every kind of COM1 runs, the 16550 on the 8250 driver and the
// USB adapter on ftdi_sio alike. Each boots the guest it is given, takes the program
// through one flow, checks the screen and the wire, and ends the program; the guest's
// results are then in `sent`, for the checks that belong to one kind of port (the
// driver's queue, its settings). A flow that failed fatally leaves `sent` empty.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "UartScenario.h"

namespace vostra::uart {

// `text` centred on an 80-column row after `spaces` spaces.
std::string centredRow(const std::string& text, int spaces);

// 7 data bits with a parity: the choice in setup's parity menu and the letter it shows.
struct ParityCase {
  const char* name;
  int choice;          // the parity sub-menu: 1 Even, 2 Odd, 3 None
  const char* letter;  // E or O
};

class UartFlows : public UartScenario {
 protected:
  // From the download menu: item `item`, the name, and the result line with the menu
  // back on `item`, within `timeout`.
  void download(int item, std::string_view name, const std::string& result, milliseconds timeout);

  // At `baud` on a line that takes `pace` bytes a second: a label format, both image
  // kinds and a label format of 32,767 bytes, one after the other, every byte at the
  // printer in order.
  void downloadEveryKind(GuestCase guest, int baud, double pace);
  // A label format of 8,000 bytes at 9600 baud to a printer slower than the line (the
  // simulator with `printer` options): it stops the program with XOFF and lets it go on
  // with XON, at least twice, and loses nothing.
  void paceASlowPrinter(GuestCase guest, double pace, const std::vector<std::string>& printer);
  // A label format at 9600 baud with 7 data bits and the parity of `parity`.
  void sendWithSevenBits(GuestCase guest, double pace, const ParityCase& parity);
  // Terminal mode with logging on: received bytes in the panel and in LOG.DAT exactly,
  // a received 0xFF one byte.
  void receiveAndLog(GuestCase guest, double pace);

  std::map<std::string, std::string> sent;
};

}  // namespace vostra::uart
