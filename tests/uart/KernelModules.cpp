#include "KernelModules.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace vostra::uart {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "kernel/drivers/usb/host/xhci-pci.ko.xz" -> "xhci_pci".
std::string moduleName(std::string_view path) {
  std::string name(path.substr(path.rfind('/') + 1));
  name.erase(name.find(".ko"));
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// modules.dep: "path: dependency dependency ...", each dependency listed after the ones
// it needs itself (modprobe loads them from the last to the first).
struct Dependencies {
  std::map<std::string, std::string> pathOf;                 // name -> path
  std::map<std::string, std::vector<std::string>> needs;     // name -> dependency names
};

Dependencies readDependencies(const fs::path& modules) {
  Dependencies table;
  std::istringstream lines(readFile(modules / "modules.dep"));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string path = line.substr(0, colon);
    const std::string name = moduleName(path);
    table.pathOf[name] = path;
    std::istringstream dependencies(line.substr(colon + 1));
    for (std::string dependency; dependencies >> dependency;) table.needs[name].push_back(moduleName(dependency));
  }
  return table;
}

bool builtIn(const fs::path& modules, const std::string& name) {
  std::ifstream in(modules / "modules.builtin");
  for (std::string path; std::getline(in, path);)
    if (moduleName(path) == name) return true;
  return false;
}

// The output of a shell command, which must succeed.
std::string commandOutput(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  std::array<char, 65536> buffer;
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) output.append(buffer.data(), n);
  if (::pclose(pipe.release()) != 0) throw std::runtime_error(command + " failed (is its tool installed?)");
  return output;
}

// The module file as insmod takes it. Debian's busybox (which the suite installs for
// the guest anyway) undoes xz and gzip; zstd needs its own tool.
std::string uncompressed(const fs::path& file) {
  const std::string extension = file.extension().string();
  const std::string quoted = "'" + file.string() + "'";
  if (extension == ".ko") return readFile(file);
  if (extension == ".xz") return commandOutput("busybox unxz -c " + quoted);
  if (extension == ".gz") return commandOutput("busybox gunzip -c " + quoted);
  if (extension == ".zst") return commandOutput("zstd -q -d -c " + quoted);
  throw std::runtime_error("a module of an unknown kind: " + file.string());
}

}  // namespace

std::string kernelRelease(const fs::path& kernel) {
  const std::string image = readFile(kernel);
  // The setup header: "HdrS" at 0x202, and at 0x20E the offset (less 0x200) of the
  // version text, which begins with the release.
  if (image.size() < 0x210 || image.compare(0x202, 4, "HdrS") != 0) return {};
  const std::size_t offset = static_cast<unsigned char>(image[0x20E]) + (static_cast<unsigned char>(image[0x20F]) << 8);
  const std::size_t at = offset + 0x200;
  if (offset == 0 || at >= image.size()) return {};
  const std::size_t end = image.find_first_of(std::string(" \0", 2), at);
  return image.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::vector<KernelModule> modulesInLoadOrder(const fs::path& modules, const std::vector<std::string>& wanted) {
  const Dependencies table = readDependencies(modules);
  std::vector<std::string> order;
  const auto add = [&order](const std::string& name) {
    if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
  };
  for (std::string name : wanted) {
    std::replace(name.begin(), name.end(), '-', '_');
    if (!table.pathOf.contains(name)) {
      if (builtIn(modules, name)) continue;
      throw std::runtime_error("no module " + name + " in " + modules.string() +
                               ": install the package of that kernel (scripts/deps.sh)");
    }
    const auto& needs = table.needs.at(name);
    std::for_each(needs.rbegin(), needs.rend(), add);
    add(name);
  }
  std::vector<KernelModule> loaded;
  for (const std::string& name : order) loaded.push_back({name, uncompressed(modules / table.pathOf.at(name))});
  return loaded;
}

}  // namespace vostra::uart
