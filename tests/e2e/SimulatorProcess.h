#pragma once
// vostra-sim as the printer of an end-to-end test: started with the given options, its
// device path read from the first line it prints, stopped with SIGTERM (then SIGKILL if
// it lingers) when the object goes.
//
//   if (!SimulatorProcess::available()) GTEST_SKIP() << "vostra-sim is not built";
//   SimulatorProcess sim({"--log", dir.file("transcript.txt")});
//   UtilProcess::Options options;
//   options.environment.push_back(sim.environment());
//   UtilProcess util(options);
//   util.alsoDrain(sim);

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Drainable.h"
#include "UtilProcess.h"
#include "platform/base/FileDescriptor.h"

#ifndef VOSTRA_SIM_PATH
#error "VOSTRA_SIM_PATH must name the vostra-sim binary"
#endif

namespace vostra::e2e {

class SimulatorProcess : public Drainable {
 public:
  static bool available();  // the binary exists and is executable

  // Starts the simulator and waits (up to `timeout`) for its device path; throws when it
  // does not come.
  explicit SimulatorProcess(std::vector<std::string> arguments = {}, milliseconds timeout = kDefaultTimeout);
  ~SimulatorProcess() override;
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  const std::string& devicePath() const { return devicePath_; }
  std::pair<std::string, std::string> environment(std::string variable = "VOSTRA_COM1") const {
    return {std::move(variable), devicePath_};
  }
  pid_t pid() const { return pid_; }
  // Everything it printed on standard output after the device path.
  const std::string& output() const { return output_; }

  // SIGTERM, then waits for the exit; SIGKILL after `timeout`.
  ExitStatus stop(milliseconds timeout = milliseconds(3000));

  int pollDescriptor() const override { return stdout_.get(); }
  void drain() override;

 private:
  pid_t pid_ = -1;
  FileDescriptor stdout_;
  std::string devicePath_;
  std::string output_;
  std::optional<ExitStatus> status_;
};

}  // namespace vostra::e2e
