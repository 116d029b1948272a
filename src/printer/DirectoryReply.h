#pragma once
// Reading the printer's reply to a directory request: one line at a time, until the
// printer has been silent for half a second or the operator presses Esc. While a
// reader lives, the channel keeps up to 64 KiB of reply waiting, so that nothing is
// lost while a page of the listing waits for its key.
//
// A reader is made with the console it watches the keyboard on, sleeps through and
// paints while it waits, for the same reason as the PacedSender: what it does meanwhile
// is what a console does, so it takes the console itself.

#include <string>

#include "platform/line/SerialChannel.h"
#include "platform/screen/Console.h"

namespace vostra {

// How a look for the next reply line ended.
enum class ReplyEnd {
  none,     // a line came
  silence,  // the printer said nothing more for half a second
  escape,   // the operator pressed Esc
};

struct ReplyStep {
  ReplyEnd end = ReplyEnd::none;
  std::string line;  // when end is none
};

class DirectoryReply {
 public:
  // Raises the channel's receive limit for as long as the reader lives.
  DirectoryReply(Console& console, SerialChannel& printer);
  DirectoryReply(const DirectoryReply&) = delete;
  DirectoryReply& operator=(const DirectoryReply&) = delete;
  ~DirectoryReply();

  // The next line; the half second of silence counts from this call. Looks at the
  // keyboard, the silence and the channel in that order; a line whose CR never comes
  // does not hold the operator, Esc still ends it.
  ReplyStep next();

 private:
  Console& console_;
  SerialChannel& printer_;
};

}  // namespace vostra
