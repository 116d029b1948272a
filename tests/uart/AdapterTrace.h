#pragma once
// What the driver set on the USB adapter, read from QEMU's trace of its usb-serial model,
// each setting with the time QEMU took it (the system clock, microseconds):
//
//   4711@1799058131.685061:usb_serial_set_data dev 0:1 parity E, data bits 7, stop bits 1
//   4711@1799058131.685068:usb_serial_set_baud dev 0:1 baud rate 9600
//   4711@1799058131.685072:usb_serial_set_flow_control dev 0:1 flow control 0

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vostra::uart {

struct AdapterSetting {
  std::chrono::system_clock::time_point at;
  std::string kind;   // "data", "baud", "flow_control" or "xonxoff"
  std::string value;  // "parity E, data bits 7, stop bits 1", "baud rate 9600", "flow control 0"
};

// Every setting of the trace `text`, in order; other lines are passed over.
std::vector<AdapterSetting> parseAdapterTrace(const std::string& text);

// The `kind` of setting in force at `at`: the value of the last one set by then; empty
// when none had been.
std::string settingAt(const std::vector<AdapterSetting>& settings, std::string_view kind,
                      std::chrono::system_clock::time_point at);

}  // namespace vostra::uart
