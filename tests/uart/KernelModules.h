#pragma once
// Kernel modules for a guest, taken from the host's modules of the very kernel the guest
// boots (a module loads only into the release it was built for): the release read from
// the kernel image itself, the modules and their dependencies from that release's
// modules.dep, decompressed on the host so that busybox's insmod takes them as they are.

#include <filesystem>
#include <string>
#include <vector>

namespace vostra::uart {

// The release of a bzImage, "6.1.0-61-amd64": the first word of the version text that
// its setup header points at. Empty when `kernel` is not a bzImage.
std::string kernelRelease(const std::filesystem::path& kernel);

struct KernelModule {
  std::string name;   // as the kernel names it: "xhci_hcd"
  std::string bytes;  // the .ko, uncompressed
};

// The modules `wanted` (names with '_' or '-') and every module they depend on, in an
// order that loads (each after its dependencies), each once, from `modules`, the folder
// of one release (/lib/modules/RELEASE). A module built into that kernel needs no file
// and is left out. Throws std::runtime_error naming what is missing.
std::vector<KernelModule> modulesInLoadOrder(const std::filesystem::path& modules,
                                             const std::vector<std::string>& wanted);

}  // namespace vostra::uart
