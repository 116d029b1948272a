/*
 * Prepares one QEMU run for a test case and reads back what the guest left behind. guestOptions
 * turns the case into a small settings text, packs it with the case's files into a newc archive,
 * joins that to the suite's initramfs and names the result on QEMU's command line. guestResults
 * later parses the results file, so it must get the same directory, once the machine has ended.
 * The directory is the only thing the two share.
 */
#include "Guest.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace vostra::uart {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, which guestResults relies on to return an empty
// map.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// One newc header and name, padded to four bytes.
std::string newcEntry(std::string_view name, unsigned mode, std::size_t size, unsigned inode) {
  // Six magic characters and thirteen fields of eight hex digits make 110, plus snprintf's final
  // zero.
  char header[111];
  std::snprintf(header, sizeof header, "070701%08X%08X%08X%08X%08X%08X%08zX%08X%08X%08X%08X%08zX%08X", inode, mode,
                0u, 0u, 1u, 0u, size, 0u, 0u, 0u, 0u, name.size() + 1, 0u);
  std::string entry = std::string(header, 110) + std::string(name) + '\0';
  // The name's zero byte counts towards the padding: "case.env" gives 110 + 8 + 1 = 119, padded to
  // 120.
  entry.resize((entry.size() + 3) / 4 * 4, '\0');
  return entry;
}

// SHOW joins the names with single spaces inside quotes, so a name must hold neither a space nor a
// quote. TERM_AT is left out when no queue limit is set.
std::string caseEnvironment(const GuestCase& guest) {
  std::string show;
  for (const auto& name : guest.show) show += (show.empty() ? "" : " ") + name;
  std::string environment = std::string("MONITOR=") + (guest.monitor ? "1" : "0") + "\nSHOW='" + show + "'\n";
  if (guest.terminateAtQueue > 0) environment += "TERM_AT=" + std::to_string(guest.terminateAtQueue) + "\n";
  return environment;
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

std::string newcArchive(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string archive;
  unsigned inode = 1000;
  for (const auto& [name, bytes] : files) {
    archive += newcEntry(name, 0100644, bytes.size(), inode++) + bytes;
    // Padding the whole archive pads this file's data, since the entry began on a multiple of
    // four: 39 bytes of data grow to 40.
    archive.resize((archive.size() + 3) / 4 * 4, '\0');
  }
  archive += newcEntry("TRAILER!!!", 0, 0, 0);
  return archive;
}

std::string guestKernel() {
  if (const char* kernel = std::getenv("VOSTRA_UART_KERNEL"); kernel && *kernel) return kernel;
  std::vector<fs::path> kernels;
  std::error_code error;
  // With the error code, an unreadable /boot yields no entries instead of an exception.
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

e2e::UtilProcess::Options guestOptions(const GuestCase& guest, const fs::path& directory, const fs::path& linePath) {
  std::vector<std::pair<std::string, std::string>> files{{"case.env", caseEnvironment(guest)}};
  for (const auto& [name, bytes] : guest.files) files.emplace_back("work/" + name, bytes);
  // The kernel unpacks concatenated archives one after the other.
  const fs::path initramfs = directory / "initramfs.cpio";
  writeFile(initramfs, readFile(VOSTRA_UART_INITRAMFS) + newcArchive(files));

  e2e::UtilProcess::Options options;
  options.program = guestEmulator();
  options.workingDirectory = directory.string();
  const std::string line = "socket,id=line,path=" + linePath.string() + (guest.breaks ? ",mux=on" : "");
  // The order of the -serial options decides which guest port each one becomes. A kernel panic
  // asks for a reboot at once, which -no-reboot turns into QEMU's exit, and signal=off lets Ctrl-C
  // reach the guest.
  options.arguments = {
      "-nodefaults", "-no-user-config", "-display", "none", "-accel", "tcg", "-m", "256", "-smp", "1",
      "-no-reboot", "-kernel", guestKernel(), "-initrd", initramfs.string(),
      "-append", "console=ttyS0 quiet loglevel=0 panic=-1",
      "-chardev", "stdio,id=console,signal=off", "-serial", "chardev:console",
      "-chardev", line, "-serial", "chardev:line",
      "-chardev", "file,id=results,path=" + (directory / "results").string(), "-serial", "chardev:results"};
  return options;
}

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
    // A record cut short ends the parsing, and the complete ones before it are kept.
    if (!(header >> name) || name == "END" || !(header >> size) || end + 1 + size > text.size()) break;
    results[name] = text.substr(end + 1, size);
    // Skips the newline after the data: for "=== STATUS 2", end is 12, the data is bytes 13 and
    // 14, and the next header starts at 16.
    at = end + 1 + size + 1;
  }
  return results;
}

}  // namespace vostra::uart
