#pragma once
// What /proc says about a process the benchmarks measure.

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vostra::bench {

// The whole of a (small) file; empty when it cannot be read.
inline std::string readProcFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// utime + stime of `pid` in seconds (fields 14 and 15 of /proc/<pid>/stat); 0 once gone.
inline double statCpuSeconds(pid_t pid) {
  std::string stat = readProcFile("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return 0;
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; fields >> field && i <= 15; ++i)
    if (i == 14 || i == 15) ticks += std::stol(field);
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The threads of `pid` (the entries of /proc/<pid>/task); empty once it is gone.
inline std::vector<std::string> taskDirectories(pid_t pid) {
  std::vector<std::string> tasks;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    tasks.push_back(entry.path().string());
  return tasks;
}

// Seconds on a processor of every thread of `pid` and of its children, theirs and so on
// (the first field of each thread's schedstat, in nanoseconds): the CPU of the process
// tree, fine enough for a few milliseconds.
inline double treeCpuSeconds(pid_t pid) {
  double seconds = 0;
  for (const std::string& task : taskDirectories(pid)) {
    std::istringstream sched(readProcFile(task + "/schedstat"));
    double nanoseconds = 0;
    if (sched >> nanoseconds) seconds += nanoseconds / 1e9;
    std::istringstream children(readProcFile(task + "/children"));
    for (pid_t child; children >> child;) seconds += treeCpuSeconds(child);
  }
  return seconds;
}

// utime + stime of `pid` and of its children, theirs and so on, in seconds: the same
// process tree as treeCpuSeconds counted in clock ticks, the coarse cross-check of it
// (a tick is 10 ms, so a figure of a few ticks is off by a third or more).
inline double treeTickSeconds(pid_t pid) {
  double seconds = statCpuSeconds(pid);
  for (const std::string& task : taskDirectories(pid)) {
    std::istringstream children(readProcFile(task + "/children"));
    for (pid_t child; children >> child;) seconds += treeTickSeconds(child);
  }
  return seconds;
}

// How often the threads of `pid` have gone to sleep and been woken (voluntary context
// switches of /proc/<pid>/task/*/status): each is one wake-up of a waiting program.
inline long wakeUps(pid_t pid) {
  long count = 0;
  for (const std::string& task : taskDirectories(pid)) {
    const std::string status = readProcFile(task + "/status");
    const std::string field = "\nvoluntary_ctxt_switches:";
    const std::size_t at = status.find(field);
    if (at != std::string::npos) count += std::stol(status.substr(at + field.size()));
  }
  return count;
}

}  // namespace vostra::bench
