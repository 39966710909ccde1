// What /proc says of a process: the tests' and the benchmarks' one reading
// of its state and its CPU time.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace chato::testing {

// The fields of /proc/PID/stat after the command's name: [0] is field 3,
// the state; empty once the process is gone.
inline std::vector<std::string> StatFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::vector<std::string> fields;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream rest(line.substr(close + 1));
  for (std::string f; rest >> f;) fields.push_back(f);
  return fields;
}

// CPU time a running process has used so far, user and system.
inline double CpuSecondsOf(pid_t pid) {
  const std::vector<std::string> f = StatFields(pid);
  if (f.size() < 13) return 0;
  return static_cast<double>(std::stoll(f[11]) + std::stoll(f[12])) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace chato::testing
