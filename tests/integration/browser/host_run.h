// Runs browser-host as a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

struct HostRun {
  int exitCode = -1;   // the host's exit status; 128 + signal when it was killed
  std::string output;  // standard output and error, interleaved
};

// `environment` entries ("NAME=value") are added to this process's environment,
// replacing variables of the same name.
HostRun runProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment);
