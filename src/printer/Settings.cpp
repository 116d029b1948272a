/*
 * Joins the settings texts, unchecked, into the channel's open text; the defaults give
 * "COM1:9600,N,8,1,CS,DS,CD".
 */
#include "printer/Settings.h"

namespace vostra {
namespace {

constexpr const char* kHandshakeOptions = ",CS,DS,CD";

}  // namespace

std::string portSpec(const Settings& settings) {
  // No comma follows the port, whose default text ends in a colon.
  return settings.portText + settings.baudText + "," + settings.parityText + "," +
         settings.dataBitsText + "," + settings.stopBitsText;
}

std::string openText(const Settings& settings) { return portSpec(settings) + kHandshakeOptions; }

}  // namespace vostra
