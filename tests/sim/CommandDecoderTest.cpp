// The printer's command decoder, fed byte by byte as the printer takes bytes out of its
// buffer: each case is a run of steps, and every command of a step must come out at the
// step's last byte, none before it. A step without bytes is the silence that ends an
// image whose format cannot be followed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "CommandDecoder.h"
#include "ImageBytes.h"

namespace vostra::simtest {
namespace {

using namespace sim;

// FileName stands for a store command with a plain name, MemId for one whose name has the MEMID
// form, and NameInFile for the trailer inside the label file, which has no STX. The text after the
// switch is reached only by a value that is none of the enumerators.
const char* namingText(Naming naming) {
  switch (naming) {
    case Naming::FileName: return "FileName";
    case Naming::MemId: return "MemId";
    case Naming::NameInFile: return "NameInFile";
  }
  return "?";
}

// Format covers two endings: the image's own structure is complete, or it could have gone on with
// a palette and the next byte shows that none follows. Empty means that the next command began
// before any image byte came.
const char* endText(ImageEndReason end) {
  switch (end) {
    case ImageEndReason::Format: return "format";
    case ImageEndReason::Empty: return "empty";
    case ImageEndReason::Silence: return "silence";
  }
  return "?";
}

// Commands are compared as text, so a failed check prints readable lines and the command types
// need no equality operator. A field left out here would go unchecked by the tests:
// DiscardedData{5} becomes "DiscardedData 5", and a wrong count shows up only because the number
// is in the text.
std::string describe(const DecodedCommand& command) {
  return std::visit(
      [](const auto& c) -> std::string {
        using Kind = std::decay_t<decltype(c)>;
        // The quotes keep an empty name or a trailing space visible in a failure message.
        auto quoted = [](std::string_view text) { return "\"" + escaped(text) + "\""; };
        // The visitor is instantiated once for each kind of command, and if constexpr drops the
        // branches of the other kinds, whose fields this kind may not have. A new kind needs a
        // branch of its own, since no return follows the last one.
        if constexpr (std::is_same_v<Kind, StoreFormat>)
          return std::string("StoreFormat ") + namingText(c.naming) + " " + quoted(c.name) + " as " +
                 quoted(c.asSent) + " data=" + quoted(c.data);
        if constexpr (std::is_same_v<Kind, ImageHeader>)
          return "ImageHeader " + std::string(1, c.typeLetter) + " " + quoted(c.name);
        if constexpr (std::is_same_v<Kind, StoreImage>)
          return "StoreImage " + std::string(1, c.typeLetter) + " " + quoted(c.name) + " end=" + endText(c.end) +
                 " data=" + quoted(c.data);
        if constexpr (std::is_same_v<Kind, ClearModuleA>) return "ClearModuleA";
        if constexpr (std::is_same_v<Kind, CopyModuleBToA>) return "CopyModuleBToA";
        if constexpr (std::is_same_v<Kind, DirectoryRequest>) return "DirectoryRequest " + std::string(1, c.typeLetter);
        if constexpr (std::is_same_v<Kind, PrintStoredFormat>) return "PrintStoredFormat " + quoted(c.name);
        if constexpr (std::is_same_v<Kind, LabelSample>) return "LabelSample";
        if constexpr (std::is_same_v<Kind, ImageSample>) return "ImageSample " + quoted(c.name);
        if constexpr (std::is_same_v<Kind, DiscardedData>) return "DiscardedData " + std::to_string(c.bytes);
        if constexpr (std::is_same_v<Kind, UnknownCommand>) return "Unknown " + quoted(c.line);
      },
      command);
}

// Keeps the order of the commands, so that comparing two lists checks their number and sequence as
// well as their contents.
std::vector<std::string> describe(const DecodedCommands& commands) {
  std::vector<std::string> lines;
  for (const auto& command : commands) lines.push_back(describe(command));
  return lines;
}

// Bytes fed one after another, and the commands due at the last of them; an empty out means that
// even the last byte yields nothing.
struct Step {
  std::string bytes;  // empty: the line falls silent
  DecodedCommands out;
};

struct Case {
  const char* what;
  std::vector<Step> steps;
};

void expectDecoded(const Case& c) {
  SCOPED_TRACE(c.what);
  // One decoder serves all steps of a case, so data left waiting by one step is there for the
  // next; a new one for each case keeps the cases independent.
  CommandDecoder decoder;
  for (std::size_t s = 0; s < c.steps.size(); ++s) {
    const Step& step = c.steps[s];
    DecodedCommands out;
    if (step.bytes.empty()) {
      decoder.silence(out);
      EXPECT_EQ(describe(out), describe(step.out)) << "silence at step " << s;
      continue;
    }
    for (std::size_t i = 0; i < step.bytes.size(); ++i) {
      // Emptied before each byte, so that the comparison sees only what this byte brought out.
      out.clear();
      // Plain char may be signed; the cast hands a byte such as 0x80 over as 128 and not as a
      // negative number.
      decoder.feed(static_cast<std::uint8_t>(step.bytes[i]), out);
      const bool last = i + 1 == step.bytes.size();
      // For "\x02WL\r" the first three bytes must yield an empty list and the CR the directory
      // request, so a command that comes too early fails at the exact byte.
      EXPECT_EQ(describe(out), last ? describe(step.out) : std::vector<std::string>{})
          << "step " << s << " \"" << escaped(step.bytes) << "\", byte " << i;
    }
  }
}

// Label format data as the utility sends it in naming modes 1 and 3: the file without its
// clear line and its end and store trailers, line ends as in the file.
const std::string kLabelData = "\x02L\r\nD11\r\n121100000500050SHIP\r\n";
// The same label closed by its end line, and the store trailer of naming mode 2.
const std::string kClosedLabel = "\x02L\r\nD11\r\n121100000500050SHIP\r\nE\r\n";

// Waiting data is observed indirectly: a store command returns it, and any other recognised
// command reports its size as DiscardedData first. "ABC\r\n" before a sample thus gives 5, and the
// unknown "\x02IAXNAME\r" gives 9, its STX and CR included. Where no DiscardedData is listed,
// nothing may be waiting, which is how the LF behind the trailer of naming mode 2 is shown to be
// no data. A label stays undecided until its E line: rDEMO followed by E is a print request, but
// rX followed by D11 is label data.
TEST(CommandDecoder, EachCommandComesOutAtItsLastByte) {
  const std::vector<Case> cases = {
      {"a directory request for each kind",
       {{"\x02WL\r", {DirectoryRequest{'L'}}}, {"\x02WG\r", {DirectoryRequest{'G'}}},
        {"\x02WF\r", {DirectoryRequest{'F'}}}}},
      {"copy and clear with the extra CR that the utility adds: it is no data",
       {{"\x02" "C\r", {CopyModuleBToA{}}}, {"\r", {}}, {"\x02qA\r", {ClearModuleA{}}}, {"\r", {}},
        {"\x02sAX\r", {StoreFormat{Naming::FileName, "X", "X", ""}}}}},
      {"print a stored format: three writes, the name with a space",
       {{"\x02L\r", {}}, {"rPRICE TAG\r", {}}, {"E\r", {PrintStoredFormat{"PRICE TAG"}}}}},
      {"a label sample", {{"\x02G\r", {LabelSample{}}}}},
      {"an image sample names the image after the fixed record",
       {{"\x02L\rD11\r1Y1100000000000LOGO\r", {}}, {"E\r", {ImageSample{"LOGO"}}}}},
      {"naming mode 1: the data, then the store under the file name, then a sample",
       {{kLabelData, {}},
        {"\x02sASHIP1\r", {StoreFormat{Naming::FileName, "SHIP1", "SHIP1", kLabelData}}},
        {"\x02G\r", {LabelSample{}}}}},
      {"naming mode 3: one digit is stored as two, two digits as they are",
       {{kLabelData, {}},
        {"\x02sAMEMID 7 \r", {StoreFormat{Naming::MemId, "07", "7", kLabelData}}},
        {"ABC\r\n", {}},
        {"\x02sAMEMID 42 \r", {StoreFormat{Naming::MemId, "42", "42", "ABC\r\n"}}}}},
      {"naming mode 2: the file's own trailer stores it; its LF is no data",
       {{kClosedLabel, {}},
        {"sAVOSTRA\r", {StoreFormat{Naming::NameInFile, "VOSTRA", "VOSTRA", kClosedLabel}}},
        {"\n", {}},
        {"\x02G\r", {LabelSample{}}}}},
      {"a blank line inside data is data", {{"A\r", {}}, {"\r\n", {}},
                                            {"\x02sAX\r", {StoreFormat{Naming::FileName, "X", "X", "A\r\r\n"}}}}},
      {"a label that is no print request is data",
       {{"\x02L\rrX\rD11\rE\r", {}}, {"\x02sAY\r", {StoreFormat{Naming::FileName, "Y", "Y", "\x02L\rrX\rD11\rE\r"}}}}},
      {"data that no store claims is discarded by the next command",
       {{"ABC\r\n", {}}, {"\x02G\r", {DiscardedData{5}, LabelSample{}}}}},
      {"an STX begins a new line: what came before it on the line is data",
       {{"DE", {}}, {"\x02WL\r", {DiscardedData{2}, DirectoryRequest{'L'}}}}},
      {"a print request discards waiting data",
       {{"AB\r", {}}, {"\x02L\rrDEMO\r", {}}, {"E\r", {DiscardedData{3}, PrintStoredFormat{"DEMO"}}}}},
      {"unknown commands are reported and kept as data",
       {{"\x02m\r", {UnknownCommand{"\x02m"}}}, {"\n", {}},
        {"\x02sAX\r", {StoreFormat{Naming::FileName, "X", "X", "\x02m\r\n"}}}}},
      {"an image letter other than P, p, I and i is an unknown command",
       {{"\x02IAXNAME\r", {UnknownCommand{"\x02IAXNAME"}}}, {"\x02G\r", {DiscardedData{9}, LabelSample{}}}}},
      {"silence outside an image changes nothing",
       {{"AB\r", {}}, {"", {}}, {"\x02sAX\r", {StoreFormat{Naming::FileName, "X", "X", "AB\r"}}}}},
  };
  for (const auto& c : cases) expectDecoded(c);
}

// A 16 x 2 PCX whose data bytes are STX, CR, LF and XON; a 16 x 2 IMG whose bit strings
// hold STX and CR.
const std::string kPcx = pcxHeader({}) + "\x02\x0d\x0a\x11";
// Each four-byte literal is one row of 16 pixels: the bit string mark 0x80, the count 2, then two
// data bytes. A literal appended this way must not hold a zero byte, because the append would stop
// there.
const std::string kImg = imgHeader({}) + "\x80\x02\x02\x0d" + "\x80\x02\x0d\x02";
// 4 x 1 pixels of 8 bits: a palette may follow, so only the next byte tells the end.
const std::string kPcx8 = pcxHeader({.bitsPerPixel = 8, .xMax = 3, .yMax = 0, .bytesPerLine = 4}) + "wxyz";
// A header with no encoding that can be followed.
const std::string kUnknownPcx = pcxHeader({.encoding = 0}) + "data";

// The image bytes include STX and CR on purpose: a decoder that looked for commands inside an
// image would yield something before the last byte. The data of StoreImage holds the image's
// header too. An STX that ends an image is not lost: it comes as a step of its own, yields the
// StoreImage, and "G\r" or "WL\r" then completes the command it began. When the header cannot be
// followed, even a whole "\x02G\r" belongs to the image, and the same bytes are a command again
// only after the silence.
TEST(CommandDecoder, ImagesEndWhereTheirFormatOrTheSilenceSays) {
  const std::vector<Case> cases = {
      {"a PCX image ends at its last byte; what follows is commands again",
       {{"\x02IAPLOGO\r", {ImageHeader{'P', "LOGO"}}},
        {kPcx, {StoreImage{'P', "LOGO", kPcx, ImageEndReason::Format}}},
        {"\x02G\r", {LabelSample{}}}}},
      {"an inverted IMG image, then its sample label",
       {{"\x02IAiLOGO\r", {ImageHeader{'i', "LOGO"}}},
        {kImg, {StoreImage{'i', "LOGO", kImg, ImageEndReason::Format}}},
        {"\x02L\rD11\r1Y1100000000000LOGO\r", {}},
        {"E\r", {ImageSample{"LOGO"}}}}},
      {"an image header discards waiting data",
       {{"AB\r", {}}, {"\x02IAIX\r", {DiscardedData{3}, ImageHeader{'I', "X"}}}}},
      {"an empty PCX: the next command's STX ends it and begins that command",
       {{"\x02IApEMPTY\r", {ImageHeader{'p', "EMPTY"}}},
        {"\x02", {StoreImage{'p', "EMPTY", "", ImageEndReason::Empty}}},
        {"G\r", {LabelSample{}}}}},
      {"an empty IMG", {{"\x02IAIE\r", {ImageHeader{'I', "E"}}},
                        {"\x02", {StoreImage{'I', "E", "", ImageEndReason::Empty}}},
                        {"WG\r", {DirectoryRequest{'G'}}}}},
      {"an 8-bit PCX without its palette ends at the next command",
       {{"\x02IAPV5\r", {ImageHeader{'P', "V5"}}},
        {kPcx8, {}},
        {"\x02", {StoreImage{'P', "V5", kPcx8, ImageEndReason::Format}}},
        {"WL\r", {DirectoryRequest{'L'}}}}},
      {"a header that cannot be followed: every byte until silence is the image",
       {{"\x02IAPBAD\r", {ImageHeader{'P', "BAD"}}},
        {kUnknownPcx + "\x02G\r", {}},
        {"", {StoreImage{'P', "BAD", kUnknownPcx + "\x02G\r", ImageEndReason::Silence}}},
        {"\x02G\r", {LabelSample{}}}}},
      {"silence in the middle of an image ends it with what came",
       {{"\x02IAIHALF\r", {ImageHeader{'I', "HALF"}}},
        {imgHeader({}) + "\x82", {}},
        {"", {StoreImage{'I', "HALF", imgHeader({}) + "\x82", ImageEndReason::Silence}}}}},
  };
  // The checks inside do not stop at a failure, so one broken case still lets the others run and
  // report under their own names.
  for (const auto& c : cases) expectDecoded(c);
}

}  // namespace
}  // namespace vostra::simtest
