#pragma once
// The guest machine of the real-line suite: a Linux kernel with its 8250 driver under
// QEMU (TCG, 256 MiB, one core), booting the suite's initramfs plus a small archive of
// the case's own (its /case.env and the files of vostra-util's working directory).
//
//   ttyS0  the console: vostra-util's screen, QEMU's standard input and output
//   ttyS1  COM1, a 16550 whose far end is a PacedLine (a Unix socket)
//   ttyS2  the results: after the program ends the guest writes its exit status, the
//          files asked for and uart-monitor's report there (a file on the host)
//   ttyS3  no UART behind it: COM2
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

struct GuestCase {
  // Files of the program's working directory: name and bytes.
  std::vector<std::pair<std::string, std::string>> files;
  bool monitor = false;            // run uart-monitor on /dev/ttyS1 beside the program
  int terminateAtQueue = 0;        // > 0: the monitor sends SIGTERM once the queue holds this
  std::vector<std::string> show;   // files of the working directory to send back (LOG.DAT)
  bool breaks = false;             // a multiplexer on COM1: Ctrl-A b on the line is a break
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

// The results the guest wrote before powering off: "STATUS" (the program's exit status
// and a newline), "MONITOR", and the files asked for; empty when the guest sent nothing.
std::map<std::string, std::string> guestResults(const std::filesystem::path& directory);

}  // namespace vostra::uart
