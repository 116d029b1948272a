/*
 * Turns the text of QEMU's adapter trace into timed settings and looks up the value of one kind at
 * a given moment, a lookup that relies on the list keeping the trace's order.
 */
#include "AdapterTrace.h"

#include <sstream>

namespace vostra::uart {

std::vector<AdapterSetting> parseAdapterTrace(const std::string& text) {
  std::istringstream lines(text);
  std::vector<AdapterSetting> settings;
  constexpr std::string_view prefix = ":usb_serial_set_";
  for (std::string line; std::getline(lines, line);) {
    // PID@SECONDS.MICROSECONDS:usb_serial_set_KIND dev BUS:ADDRESS VALUE
    const std::size_t at = line.find('@'), kind = line.find(prefix);
    if (at == std::string::npos || kind == std::string::npos || at > kind) continue;
    const std::size_t point = line.find('.', at), device = line.find(" dev ", kind);
    // A line without a point after the '@' is dropped here too, as npos is greater than any
    // position.
    if (point > kind || device == std::string::npos) continue;
    const std::size_t value = line.find(' ', device + 5);
    if (value == std::string::npos) continue;
    // The fraction is read as a whole number, so it needs its six digits: "685061" is 685061
    // microseconds.
    const auto time = std::chrono::seconds(std::stoll(line.substr(at + 1, point - at - 1))) +
                      std::chrono::microseconds(std::stoll(line.substr(point + 1, kind - point - 1)));
    settings.push_back({std::chrono::system_clock::time_point(time),
                        line.substr(kind + prefix.size(), device - kind - prefix.size()), line.substr(value + 1)});
  }
  return settings;
}

std::string settingAt(const std::vector<AdapterSetting>& settings, std::string_view kind,
                      std::chrono::system_clock::time_point at) {
  std::string value;
  // No early exit: a later match replaces an earlier one.
  for (const AdapterSetting& setting : settings)
    if (setting.kind == kind && setting.at <= at) value = setting.value;
  return value;
}

}  // namespace vostra::uart
