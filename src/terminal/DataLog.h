#pragma once
// Capture of the bytes that terminal mode receives into "LOG.DAT" on the host file
// channel, appended in the layout of the panel. While logging is
// on, a notice stands on screen row 23.
//
// Off (file closed) -> startLog -> on (file open) -> stopLog -> off. Failures to open,
// write or close the file are error conditions for the program-wide trap.

#include <string>
#include <string_view>

#include "platform/files/HostFile.h"
#include "platform/screen/Console.h"

namespace vostra {

class DataLog {
 public:
  // The notice and the time stamps come from `console`; the file is `file`.
  DataLog(Console& console, HostFile& file) : console_(console), file_(file) {}

  // Shows the notice, opens the file for appending, writes the header and the rule,
  // and blanks for the `rowFill` bytes already on the panel row.
  void startLog(int rowFill);
  // One received byte: its entry in the file, its character kept for the row's end.
  void logByte(std::string_view hexText, char shownCharacter);
  // A full row of 18 bytes ends: its characters and the line end.
  void endLogRow();
  // The display is cleared: the part row, padded, ends (57 spaces when nothing is pending).
  void flushLogRow(int rowFill);
  // Ends the period of logging: a pending part row with the stop time line and an empty
  // line, then the file is closed; with `eraseNotice` the notice on row 23 goes too.
  void stopLog(int rowFill, bool eraseNotice);

  // Closes the file without writing anything more, for a run that is unwinding.
  void close() { file_.closeChannel(); }

  // The characters of the current row not yet in the file.
  const std::string& pendingChars() const { return pendingChars_; }

 private:
  void endRow(int rowFill);

  Console& console_;
  HostFile& file_;
  std::string pendingChars_;
};

}  // namespace vostra
