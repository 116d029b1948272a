/*
 * Each byte goes to the image path while an image is open and to the line path otherwise. A
 * finished line is parsed, and its kind decides whether its raw bytes join the waiting data, open
 * or close a label, or become a command appended to `out`. Lines, labels and images may span many
 * `feed` calls, so their partial state lives in the members. `lastLineKept_` carries the fate of
 * one line over to the line end bytes that follow it.
 */
#include "CommandDecoder.h"

#include <type_traits>

#include "platform/base/ControlCharacters.h"

namespace vostra::sim {
namespace {

constexpr std::size_t kLongestLine = 65536;  // a longer run without CR is taken as data
constexpr std::string_view kImageSamplePrefix = "1Y1100000000000";

ImageFormat formatOf(char typeLetter) {
  return typeLetter == 'P' || typeLetter == 'p' ? ImageFormat::Pcx : ImageFormat::Img;
}

}  // namespace

void CommandDecoder::feed(std::uint8_t byte, DecodedCommands& out) {
  if (image_) {
    feedImage(byte, out);
  } else {
    feedLine(byte, out);
  }
}

void CommandDecoder::silence(DecodedCommands& out) {
  if (image_) finishImage(ImageEndReason::Silence, out);
}

void CommandDecoder::feedImage(std::uint8_t byte, DecodedCommands& out) {
  // Once the scanner has answered Undecidable it is not asked again, and only `silence` can end
  // the image.
  ImageByte verdict = image_->silenceOnly ? ImageByte::Undecidable : image_->scanner->feed(byte);
  // The byte lies past the image's end, so it is read again as the start of a line, after
  // `finishImage` has closed the image.
  if (verdict == ImageByte::EndedBefore) {
    finishImage(image_->data.empty() ? ImageEndReason::Empty : ImageEndReason::Format, out);
    feedLine(byte, out);
    return;
  }
  image_->data += static_cast<char>(byte);
  if (verdict == ImageByte::Undecidable) image_->silenceOnly = true;
  if (verdict == ImageByte::Complete) finishImage(ImageEndReason::Format, out);
}

void CommandDecoder::finishImage(ImageEndReason reason, DecodedCommands& out) {
  out.push_back(StoreImage{image_->typeLetter, image_->name, std::move(image_->data), reason});
  image_.reset();
  // A CR LF straight after the image is then dropped instead of becoming data.
  lastLineKept_ = false;
}

void CommandDecoder::feedLine(std::uint8_t byte, DecodedCommands& out) {
  if (line_.empty() && byte == kLf) {
    // The second half of a CR LF line end.
    if (lastLineKept_) keepAsData("\n");
    return;
  }
  // The STX itself falls through and opens the new line: "AB" STX "qA" CR leaves "AB" in the data,
  // without a CR, and parses STX "qA".
  if (byte == kStx && !line_.empty()) {
    // STX always begins a command: what came before it on the line is data.
    keepAsData(line_);
    line_.clear();
  }
  if (byte != kCr) {
    line_ += static_cast<char>(byte);
    if (line_.size() >= kLongestLine) {
      keepAsData(line_);
      line_.clear();
    }
    return;
  }
  finishLine(out);
}

void CommandDecoder::finishLine(DecodedCommands& out) {
  std::string raw = std::move(line_) + "\r";
  line_.clear();
  // A bare CR right after a command is the line end that the utility adds to a command
  // that already ends in CR (Copy Module B to A, Clear Module A): not data.
  if (raw == "\r" && !lastLineKept_ && !label_) return;
  // The parser sees the line without its CR; `raw` keeps it so that stored data matches the bytes
  // received.
  handle(parseLine(std::string_view(raw).substr(0, raw.size() - 1)), raw, out);
}

void CommandDecoder::handle(const ParsedLine& parsed, const std::string& raw, DecodedCommands& out) {
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, line::Record>) {
          if (label_) labelLines_.push_back(raw.substr(0, raw.size() - 1));
          keepAsData(raw);
        } else if constexpr (std::is_same_v<Kind, line::OtherCommand>) {
          // Reported, yet also kept, so a later store still contains the line.
          out.push_back(UnknownCommand{raw.substr(0, raw.size() - 1)});
          if (label_) labelLines_.push_back(raw.substr(0, raw.size() - 1));
          keepAsData(raw);
        } else if constexpr (std::is_same_v<Kind, line::BeginLabel>) {
          // A label still open here moves into the data first, or the assignment below would lose
          // it.
          closeLabelIntoData();
          label_ = raw;
          labelLines_.clear();
          lastLineKept_ = true;
        } else if constexpr (std::is_same_v<Kind, line::EndLabel>) {
          handleLabelEnd(raw, out);
        } else if constexpr (std::is_same_v<Kind, line::Store>) {
          closeLabelIntoData();
          out.push_back(StoreFormat{kind.naming, kind.name, kind.asSent, std::move(data_)});
          data_.clear();
          lastLineKept_ = false;
        } else if constexpr (std::is_same_v<Kind, line::Image>) {
          // Runs first so that DiscardedData precedes the header in `out`.
          discardData(out);
          out.push_back(ImageHeader{kind.typeLetter, kind.name});
          image_ = ImageInProgress{kind.typeLetter, kind.name, {}, makeImageEndScanner(formatOf(kind.typeLetter))};
        } else if constexpr (std::is_same_v<Kind, line::Immediate>) {
          discardData(out);
          out.push_back(kind.command);
          lastLineKept_ = false;
        }
      },
      parsed);
}

void CommandDecoder::handleLabelEnd(const std::string& raw, DecodedCommands& out) {
  if (!label_) {
    keepAsData(raw);  // an "E" line outside a label is a record like any other
    return;
  }
  if (auto request = printRequest()) {
    // Dropped before `discardData`, which would otherwise count the label's own bytes as
    // discarded.
    label_.reset();
    discardData(out);
    out.push_back(*request);
    lastLineKept_ = false;
    return;
  }
  *label_ += raw;
  closeLabelIntoData();
  lastLineKept_ = true;
}

std::optional<DecodedCommand> CommandDecoder::printRequest() const {
  // The single line "rSHIP1" asks for "SHIP1"; one more line in the label makes it data.
  if (labelLines_.size() == 1 && labelLines_[0].starts_with('r'))
    return PrintStoredFormat{labelLines_[0].substr(1)};
  if (labelLines_.size() == 2 && labelLines_[0] == "D11" && labelLines_[1].starts_with(kImageSamplePrefix))
    return ImageSample{labelLines_[1].substr(kImageSamplePrefix.size())};
  return std::nullopt;
}

void CommandDecoder::keepAsData(const std::string& raw) {
  (label_ ? *label_ : data_) += raw;
  lastLineKept_ = true;
}

void CommandDecoder::closeLabelIntoData() {
  if (!label_) return;
  data_ += *label_;
  label_.reset();
  labelLines_.clear();
}

void CommandDecoder::discardData(DecodedCommands& out) {
  closeLabelIntoData();
  if (!data_.empty()) out.push_back(DiscardedData{data_.size()});
  data_.clear();
}

}  // namespace vostra::sim
