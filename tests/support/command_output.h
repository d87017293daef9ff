// A shell command's standard output, line by line, and its exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

struct CommandOutput {
  std::vector<std::string> lines;  // without their '\n'
  int exitStatus = -1;             // -1: it did not exit by itself
};

inline CommandOutput runCommand(const std::string& command) {
  CommandOutput run;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buf[2048];
  while (fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    run.lines.push_back(line);
  }
  const int status = pclose(p);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}
