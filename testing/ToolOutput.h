#pragma once

// Runs an independent command-line tool for a test and gives what it printed
// on standard output (standard error is dropped).

#include <cstdio>
#include <string>

namespace ardix::testing {

inline std::string toolOutput(const std::string &command) {
  std::string output;
  FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  pclose(pipe);
  return output;
}

}  // namespace ardix::testing
