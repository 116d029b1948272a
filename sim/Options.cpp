/*
 * Turns the argument list into an Options value or a reason not to run. A static table maps each
 * option name to a setter, and parseCommandLine walks the arguments, looks each one up and lets
 * its setter write into the result. Problems found on the way travel as BadValue exceptions, which
 * are caught inside parseCommandLine and come back as Action::UsageError with a message. The water
 * marks are settled after the last argument, since they depend on the final buffer size.
 */
#include "Options.h"

#include <charconv>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace vostra::sim {
namespace {

// A type of its own, so that the catch in parseCommandLine turns only usage errors into a result;
// anything else, such as std::bad_alloc, passes through.
struct BadValue : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `name` serves only the error message. The caller names Number explicitly, so the literal minimum
// converts to it.
template <typename Number>
Number parseNumber(std::string_view name, std::string_view text, Number minimum) {
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end check is what rejects "10x".
  // Empty text and a number too big for the type come back as an error code.
  if (error != std::errc() || end != text.data() + text.size() || value < minimum)
    throw BadValue("bad value for " + std::string(name) + ": '" + std::string(text) + "'");
  return value;
}

using Setter = std::function<void(Options&, std::string_view)>;

// `name` is a view and must refer to text that outlives the table, as the string literals do.
struct OptionDef {
  std::string_view name;
  bool takesValue;
  Setter set;
};

const std::vector<OptionDef>& optionTable() {
  // Built on the first call and never changed, so the pointers that findOption hands out stay
  // valid.
  static const std::vector<OptionDef> table = {
      {"--link", true, [](Options& o, std::string_view v) { o.linkPath = v; }},
      {"--log", true, [](Options& o, std::string_view v) { o.logPath = v; }},
      {"--state", true, [](Options& o, std::string_view v) { o.statePath = v; }},
      {"--buffer", true,
       [](Options& o, std::string_view v) { o.bufferBytes = parseNumber<std::size_t>("--buffer", v, 16); }},
      {"--rate", true, [](Options& o, std::string_view v) { o.rate = parseNumber<double>("--rate", v, 1.0); }},
      {"--high-water", true,
       [](Options& o, std::string_view v) { o.highWater = parseNumber<std::size_t>("--high-water", v, 1); }},
      {"--low-water", true,
       [](Options& o, std::string_view v) { o.lowWater = parseNumber<std::size_t>("--low-water", v, 0); }},
      {"--crlf", false, [](Options& o, std::string_view) { o.crlf = true; }},
      {"--image-silence", true,
       [](Options& o, std::string_view v) { o.imageSilenceMs = parseNumber<int>("--image-silence", v, 1); }},
      {"--exit-after-idle", true,
       [](Options& o, std::string_view v) {
         o.exitAfterIdleSeconds = parseNumber<double>("--exit-after-idle", v, 0.001);
       }},
      {"--no-reply", false, [](Options& o, std::string_view) { o.faults.noReply = true; }},
      {"--reply-delay", true,
       [](Options& o, std::string_view v) { o.faults.replyDelayMs = parseNumber<int>("--reply-delay", v, 0); }},
      {"--never-xon", false, [](Options& o, std::string_view) { o.faults.neverXon = true; }},
      {"--flood", true,
       [](Options& o, std::string_view v) { o.faults.floodLines = parseNumber<long>("--flood", v, 1); }},
      {"--hangup-after", true,
       [](Options& o, std::string_view v) {
         o.faults.hangupAfter = parseNumber<std::uint64_t>("--hangup-after", v, 1);
       }},
  };
  return table;
}

const OptionDef* findOption(std::string_view name) {
  for (const auto& option : optionTable())
    if (option.name == name) return &option;
  return nullptr;
}

// Fills in the water marks left at 0 and checks that they fit the buffer.
void settleWaterMarks(Options& options) {
  // A mark of 0 means not given, even if 0 was typed. With the smallest buffer --buffer allows, 16
  // bytes, the marks become 4 and 2.
  if (options.highWater == 0) options.highWater = options.bufferBytes / 4;
  if (options.lowWater == 0) options.lowWater = options.bufferBytes / 8;
  if (options.highWater > options.bufferBytes)
    throw BadValue("--high-water must not exceed --buffer");
  // Defaults are checked too: --high-water 4000 alone fails with the default buffer, because the
  // low mark becomes 32768 / 8 = 4096.
  if (options.lowWater >= options.highWater)
    throw BadValue("--low-water must be below --high-water");
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine result;
  try {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      std::string_view argument = arguments[i];
      // Takes effect at once: later arguments are not looked at, but a bad one before it has
      // already ended the parse.
      if (argument == "--help" || argument == "-h") return {Action::Help, {}, {}};
      if (argument == "--version") return {Action::Version, {}, {}};
      // Without '=' find gives npos and the name is the whole argument. "--rate=1200" splits into
      // "--rate" and, from index 7, "1200"; later '=' signs stay in the value.
      std::string_view name = argument.substr(0, argument.find('='));
      const OptionDef* option = findOption(name);
      if (option == nullptr) throw BadValue("unknown option '" + std::string(argument) + "'");
      std::string_view value;
      if (name.size() < argument.size()) {
        if (!option->takesValue) throw BadValue(std::string(name) + " takes no value");
        value = argument.substr(name.size() + 1);
      } else if (option->takesValue) {
        if (i + 1 >= arguments.size()) throw BadValue(std::string(name) + " needs a value");
        // The next argument is taken as the value whatever it looks like, and the increment keeps
        // the loop from reading it as an option.
        value = arguments[++i];
      }
      // A repeated option overwrites the earlier value.
      option->set(result.options, value);
    }
    settleWaterMarks(result.options);
  } catch (const BadValue& error) {
    // Returns fresh default options, so half-filled ones never reach the caller.
    return {Action::UsageError, {}, error.what()};
  }
  return result;
}

// The defaults quoted here are plain text and must be kept in step with Options.h and
// settleWaterMarks.
std::string usageText() {
  return R"(Usage: vostra-sim [OPTION]...
Stands in for the model 7316 label printer on a pseudo-terminal. Prints the device
path on standard output, then answers on it until SIGTERM, SIGINT or SIGHUP.

Where it is:
  --link PATH            also make PATH a symlink to the device (removed on exit)
  --log FILE             write a transcript of the line to FILE (format below)
  --state FILE           keep the flash memory in FILE between runs
  --exit-after-idle S    exit after S seconds without a received byte

What it is like:
  --buffer BYTES         input buffer size (default 32768)
  --rate BYTES_PER_SEC   how fast the printer empties its buffer (default 2400,
                         a little faster than a 19200 bit/s line delivers)
  --high-water BYTES     send XOFF at this fill level (default 1/4 of the buffer)
  --low-water BYTES      send XON at this fill level (default 1/8 of the buffer)
  --crlf                 end directory lines with CR LF instead of CR
  --image-silence MS     silence that ends an image whose format cannot be followed
                         (default 1000)

Faults, for tests:
  --no-reply             never answer a directory request
  --reply-delay MS       answer directory requests MS milliseconds late
  --never-xon            after XOFF never send XON
  --flood LINES          answer a directory request with LINES lines at full speed
  --hangup-after BYTES   close the line after receiving BYTES bytes, then exit

  --help                 show this text
  --version              show the version

Transcript lines: "<seconds> <KIND> <fields>", KIND one of START, RX, LOST, FLOW,
CMD, PRINT, TX, NOTE, HANGUP, EXIT.

The manual page vostra-sim(1) tells more (man vostra-sim).
)";
}

}  // namespace vostra::sim
