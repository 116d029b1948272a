/*
 * Prepares a guest machine for one case and reads back what it left behind. guestOptions packs the
 * case's settings, files and, for a USB adapter, kernel modules into a cpio archive, appends it to
 * the suite's initramfs and builds QEMU's command line. Machine and host then share one directory:
 * QEMU puts its sockets and output files there under fixed names, and the reading functions look
 * for the same names. The adapter's id, bus and character device are constants, so that the unplug
 * and replug commands match the machine as started.
 */
#include "Guest.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "KernelModules.h"

namespace vostra::uart {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an exception, so results or events that
// were never written read as empty.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open ends here as well: writing to a stream without a file sets its fail state.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// One newc header and name, padded to four bytes.
std::string newcEntry(std::string_view name, unsigned mode, std::size_t size, unsigned inode) {
  // Six characters of magic and 13 fields of eight hex digits make 110, and snprintf's closing NUL
  // makes 111.
  char header[111];
  std::snprintf(header, sizeof header, "070701%08X%08X%08X%08X%08X%08X%08zX%08X%08X%08X%08X%08zX%08X", inode, mode,
                0u, 0u, 1u, 0u, size, 0u, 0u, 0u, 0u, name.size() + 1, 0u);
  // The header goes in without its NUL, but the name keeps one, which the name size above counts.
  std::string entry = std::string(header, 110) + std::string(name) + '\0';
  // For "TRAILER!!!" 110 + 10 + 1 = 121 bytes, padded to 124.
  entry.resize((entry.size() + 3) / 4 * 4, '\0');
  return entry;
}

// COM1's far end in QEMU: the character device of the line's socket.
constexpr std::string_view kLine = "line";
// The USB adapter as QEMU knows it, the same on the command line and for a replug: its
// id and the xHCI controller's bus.
struct AdapterDevice {
  std::string_view id, bus;
};
constexpr AdapterDevice kAdapter{"adapter", "xhci.0"};

// `parts` one after the other.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

// Written as shell assignments, one a line. The names to show share one quoted value with spaces
// between them, as in SHOW='LOG.DAT OUT.DAT', so a name must hold neither a space nor a quote.
std::string caseEnvironment(const GuestCase& guest) {
  std::string show;
  for (const auto& name : guest.show) show += (show.empty() ? "" : " ") + name;
  std::string environment = std::string("MONITOR=") + (guest.monitor ? "1" : "0") + "\nSHOW='" + show + "'\n";
  if (guest.terminateAtQueue > 0) environment += "TERM_AT=" + std::to_string(guest.terminateAtQueue) + "\n";
  if (guest.adapter == Adapter::ftdiUsb) environment += "COM1=/dev/ttyUSB0\nADAPTER_EVENTS=/dev/ttyS1\n";
  return environment;
}

// The host controller's and the adapter's modules for the kernel booted, as /modules/NN-NAME.ko.
std::vector<std::pair<std::string, std::string>> usbModules() {
  // The modules must come from the release of the kernel that boots, not from that of the host's
  // running kernel.
  const std::string release = kernelRelease(guestKernel());
  if (release.empty()) throw std::runtime_error("cannot read the release of " + guestKernel());
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& module : modulesInLoadOrder(fs::path("/lib/modules") / release, {"xhci_pci", "ftdi_sio"})) {
    char order[8];
    // The two-digit number keeps the load order when the files are sorted by name: 01, 02 and so
    // on up to 99.
    std::snprintf(order, sizeof order, "%02zu", files.size() + 1);
    files.emplace_back("modules/" + std::string(order) + "-" + module.name + ".ko", std::move(module.bytes));
  }
  return files;
}

// COM1's part of QEMU's command line: a 16550 (ttyS1), or the USB adapter with ttyS1
// reporting its comings and goings, QMP and the adapter's trace.
std::vector<std::string> com1Options(const GuestCase& guest, const fs::path& directory, const std::string& line) {
  // Both variants add exactly one -serial, which keeps the results on the port after it.
  if (guest.adapter == Adapter::uart) return {"-chardev", line, "-serial", joined({"chardev:", kLine})};
  return {"-device", "qemu-xhci,id=xhci", "-chardev", line,
          "-device", joined({"usb-serial,id=", kAdapter.id, ",bus=", kAdapter.bus, ",chardev=", kLine}),
          "-chardev", "file,id=events,path=" + (directory / "events").string(), "-serial", "chardev:events",
          "-qmp", "unix:" + qmpSocket(directory).string() + ",server=on,wait=off",
          "-trace", "usb_serial_set_*", "-msg", "timestamp=on", "-D", (directory / "adapter.log").string()};
}

std::string onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

}  // namespace

// Directories get no entries of their own, so the folders in a path such as work/NAME must already
// exist when the kernel unpacks this archive.
std::string newcArchive(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string archive;
  unsigned inode = 1000;
  for (const auto& [name, bytes] : files) {
    // Mode 0100644 is a regular file, readable by all and writable by its owner. Each file gets
    // its own inode number, so no two look like links to one file.
    archive += newcEntry(name, 0100644, bytes.size(), inode++) + bytes;
    // The archive's length is a multiple of four before each entry, so padding the whole also pads
    // the file's bytes: 5 bytes of data take up 8.
    archive.resize((archive.size() + 3) / 4 * 4, '\0');
  }
  archive += newcEntry("TRAILER!!!", 0, 0, 0);
  return archive;
}

std::string guestKernel() {
  // A variable that is set but empty counts as unset.
  if (const char* kernel = std::getenv("VOSTRA_UART_KERNEL"); kernel && *kernel) return kernel;
  std::vector<fs::path> kernels;
  std::error_code error;
  // With the error code an unreadable /boot yields no entries, and so an empty result, where the
  // plain constructor would throw.
  for (const auto& entry : fs::directory_iterator("/boot", error))
    if (entry.path().filename().string().starts_with("vmlinuz-")) kernels.push_back(entry.path());
  if (kernels.empty()) return {};
  std::sort(kernels.begin(), kernels.end());
  return kernels.back().string();
}

std::string guestEmulator() {
  if (const char* qemu = std::getenv("VOSTRA_UART_QEMU"); qemu && *qemu) return qemu;
  return onPath("qemu-system-x86_64");
}

// The order of the -serial options decides the port numbers: the console comes first (ttyS0), then
// what com1Options adds (ttyS1), then the results (ttyS2). An option with -serial put between them
// would shift the later ports.
e2e::UtilProcess::Options guestOptions(const GuestCase& guest, const fs::path& directory, const fs::path& linePath) {
  std::vector<std::pair<std::string, std::string>> files{{"case.env", caseEnvironment(guest)}};
  for (const auto& [name, bytes] : guest.files) files.emplace_back("work/" + name, bytes);
  if (guest.adapter == Adapter::ftdiUsb)
    for (auto& module : usbModules()) files.push_back(std::move(module));
  // The kernel unpacks concatenated archives one after the other.
  const fs::path initramfs = directory / "initramfs.cpio";
  writeFile(initramfs, readFile(VOSTRA_UART_INITRAMFS) + newcArchive(files));

  e2e::UtilProcess::Options options;
  options.program = guestEmulator();
  options.workingDirectory = directory.string();
  // With mux=on QEMU itself interprets Ctrl-A on this line, so it is added only for cases that
  // send breaks.
  const std::string line =
      joined({"socket,id=", kLine, ",path=", linePath.string(), guest.breaks ? ",mux=on" : ""});
  // panic=-1 makes a panicking kernel reboot at once, and -no-reboot turns that reboot into QEMU's
  // exit, so a crashed guest ends the process. signal=off lets Ctrl-C reach the guest as input and
  // not stop QEMU.
  options.arguments = {
      "-nodefaults", "-no-user-config", "-display", "none", "-accel", "tcg", "-m", "256", "-smp", "1",
      "-no-reboot", "-kernel", guestKernel(), "-initrd", initramfs.string(),
      "-append", "console=ttyS0 quiet loglevel=0 panic=-1",
      "-chardev", "stdio,id=console,signal=off", "-serial", "chardev:console"};
  for (std::string& option : com1Options(guest, directory, line)) options.arguments.push_back(std::move(option));
  options.arguments.insert(options.arguments.end(), {"-chardev", "file,id=results,path=" + (directory / "results").string(),
                                                     "-serial", "chardev:results"});
  return options;
}

fs::path qmpSocket(const fs::path& directory) { return directory / "qmp"; }

// The id can be used again by the replug once QEMU has finished removing the device.
std::string unplugCommand() {
  return joined({R"({"execute": "device_del", "arguments": {"id": ")", kAdapter.id, R"("}})"});
}
std::string replugCommand() {
  return joined({R"({"execute": "device_add", "arguments": {"driver": "usb-serial", "id": ")", kAdapter.id,
                 R"(", "bus": ")", kAdapter.bus, R"(", "chardev": ")", kLine, R"("}})"});
}

std::string adapterEvents(const fs::path& directory) { return readFile(directory / "events"); }

std::string adapterTrace(const fs::path& directory) { return readFile(directory / "adapter.log"); }

// Each entry is "=== NAME SIZE", a newline, SIZE bytes and another newline. For "=== STATUS 2" the
// header's newline is at 12, the two bytes start at 13 and the next entry at 16. As the size
// bounds the data, a file may itself contain lines that start with "=== ".
std::map<std::string, std::string> guestResults(const fs::path& directory) {
  const std::string text = readFile(directory / "results");
  std::map<std::string, std::string> results;
  std::size_t at = 0;
  while (text.compare(at, 4, "=== ") == 0) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    std::istringstream header(text.substr(at + 4, end - at - 4));
    std::string name;
    std::size_t size = 0;
    // An entry whose bytes were cut short is left out whole, while those before it are kept. END
    // is a marker, not a result.
    if (!(header >> name) || name == "END" || !(header >> size) || end + 1 + size > text.size()) break;
    results[name] = text.substr(end + 1, size);
    at = end + 1 + size + 1;
  }
  return results;
}

}  // namespace vostra::uart
