// The bank side's checks as commands: a JSON object in, a JSON object out.
#pragma once

#include <string>

namespace bank_side {

struct CommandResult {
  int exitStatus;      // 0 done or all match, 1 a value does not match, 2 bad input
  std::string output;  // one JSON object and a newline
};

// Runs the named command on the JSON text. defaultSettings is the settings
// file that gives the key pool and the head when the input names none.
CommandResult runBankCommand(const std::string& name, const std::string& input, const std::string& defaultSettings);
// The commands and what each reads, for --help.
std::string bankCommandsHelp();

}  // namespace bank_side
