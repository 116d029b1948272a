#pragma once
// Turns the byte stream that the printer takes out of its input buffer into commands.
//
// Outside an image the stream is read as lines ended by CR; an STX also begins a new
// line, so a command needs no line end before it. Lines that are not commands
// are label format data and collect until a store command names them; the LF of a CR LF
// line end goes with the line before it (to the data after a data line, nowhere after a
// command). A label ("STX L" ... "E") that is exactly "r" name, or "D11" and
// "1Y1100000000000" name, is a print request, not data. Any command other than a store
// discards data that is still waiting (reported as DiscardedData).
//
// After an image store header the bytes are the image, whose end ImageEnd.h finds.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "DecodedCommand.h"
#include "ImageEnd.h"

namespace vostra::sim {

using DecodedCommands = std::vector<DecodedCommand>;

class CommandDecoder {
 public:
  void feed(std::uint8_t byte, DecodedCommands& out);
  // The line has been silent for the image silence limit: ends an image in progress.
  void silence(DecodedCommands& out);
  bool inImage() const { return image_.has_value(); }

 private:
  struct ImageInProgress {
    char typeLetter;
    std::string name;
    std::string data;
    std::unique_ptr<ImageEndScanner> scanner;
    bool silenceOnly = false;
  };

  void feedLine(std::uint8_t byte, DecodedCommands& out);
  void feedImage(std::uint8_t byte, DecodedCommands& out);
  void finishImage(ImageEndReason reason, DecodedCommands& out);
  void finishLine(DecodedCommands& out);
  void handle(const ParsedLine& parsed, const std::string& raw, DecodedCommands& out);
  void handleLabelEnd(const std::string& raw, DecodedCommands& out);
  std::optional<DecodedCommand> printRequest() const;
  void keepAsData(const std::string& raw);
  void closeLabelIntoData();
  void discardData(DecodedCommands& out);

  std::string line_;                          // bytes of the current line so far
  std::string data_;                          // label format data waiting for a store
  std::optional<std::string> label_;          // raw bytes of an open label
  std::vector<std::string> labelLines_;       // its lines after "STX L"
  bool lastLineKept_ = false;                 // the previous line went to the data
  std::optional<ImageInProgress> image_;
};

}  // namespace vostra::sim
