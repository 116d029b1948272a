#pragma once
// The guest machine of the real-line suite: a Linux kernel with its 8250 driver under
// QEMU (TCG, 256 MiB, one core), booting the suite's initramfs plus a small archive of
// the case's own (its /case.env, the files of vostra-util's working directory and, for
// a USB adapter, the kernel modules that drive it).
//
//   ttyS0  the console: vostra-util's screen, QEMU's standard input and output
//   ttyS1  COM1, a 16550 whose far end is a PacedLine (a Unix socket); with the USB
//          adapter, the adapter's comings and goings instead (a file on the host)
//   ttyS2  the results: after the program ends the guest writes its exit status, the
//          files asked for and uart-monitor's report there (a file on the host)
//   ttyS3  no UART behind it: COM2
//
// With the USB adapter COM1 is /dev/ttyUSB0: QEMU's usb-serial (an FTDI FT232B to the
// guest) on an xHCI controller, driven by the kernel's ftdi_sio, its far end the same
// PacedLine. QEMU's monitor (QMP) on a socket of the case unplugs and replugs it, and
// QEMU's trace of the adapter records what the driver set on it.
//
// The machine runs as the "program" of a UtilProcess, so the e2e harness reads its
// console through libvterm and types into it like into any terminal.

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "UtilProcess.h"

#ifndef VOSTRA_UART_INITRAMFS
#error "VOSTRA_UART_INITRAMFS must name the suite's initramfs"
#endif

namespace vostra::uart {

// What COM1 is in the guest.
enum class Adapter {
  uart,     // a 16550 on the 8250 driver: /dev/ttyS1
  ftdiUsb,  // an FTDI USB serial adapter on ftdi_sio: /dev/ttyUSB0
};

struct GuestCase {
  Adapter adapter = Adapter::uart;
  // Files of the program's working directory: name and bytes.
  std::vector<std::pair<std::string, std::string>> files;
  bool monitor = false;            // run uart-monitor on COM1's device beside the program
  int terminateAtQueue = 0;        // > 0: the monitor sends SIGTERM once the queue holds this
  std::vector<std::string> show;   // files of the working directory to send back (LOG.DAT)
  bool breaks = false;             // a multiplexer on COM1: Ctrl-A b on the line is a break
                                   // (seen on the 16550 only: see UartUsbTest)
};

// A newc cpio archive of regular files (path without a leading slash, bytes).
std::string newcArchive(const std::vector<std::pair<std::string, std::string>>& files);

// The kernel to boot: $VOSTRA_UART_KERNEL, else the newest /boot/vmlinuz-*; empty if none.
std::string guestKernel();
// The QEMU binary: $VOSTRA_UART_QEMU, else qemu-system-x86_64 on the PATH; empty if none.
std::string guestEmulator();

// Writes the case's initramfs into `directory` and returns the options that run the
// machine with COM1 on `linePath` (a PacedLine's path) and the results in
// `directory`/results.
e2e::UtilProcess::Options guestOptions(const GuestCase& guest, const std::filesystem::path& directory,
                                       const std::filesystem::path& linePath);

// The socket of the machine's QMP monitor, on a USB adapter's machine.
std::filesystem::path qmpSocket(const std::filesystem::path& directory);
// The QMP commands that take the USB adapter out of the machine and put it back, as
// device_del and device_add with the id, bus and character device it was started with.
std::string unplugCommand();
std::string replugCommand();

// The adapter's comings and goings as the guest saw them: "present" or "absent" each
// time COM1's device node appeared or went, one a line, in order.
std::string adapterEvents(const std::filesystem::path& directory);
// QEMU's trace of what the driver set on the USB adapter (AdapterTrace.h reads it).
std::string adapterTrace(const std::filesystem::path& directory);

// The results the guest wrote before powering off: "STATUS" (the program's exit status
// and a newline), "MONITOR", and the files asked for; empty when the guest sent nothing.
std::map<std::string, std::string> guestResults(const std::filesystem::path& directory);

}  // namespace vostra::uart
