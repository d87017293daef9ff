// webatm-devkit-bank: the bank server's side of a card session from the
// command line (webatm-devkit bank ...): one JSON object on standard input
// or in FILE, one on standard output.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "bank_commands.h"

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "";
  if (name.empty() || name == "help" || name == "--help" || name == "-h" || argc > 3) {
    (name.empty() || argc > 3 ? std::cerr : std::cout)
        << "usage: webatm-devkit bank COMMAND [FILE]   (JSON in on standard input or FILE, JSON out)\n"
        << bank_side::bankCommandsHelp()
        << "The key pool and head come from \"pool\" and \"head\", a \"settings\" file, or $KELWEBATM_CONFIG.\n"
           "Exit status: 0 done or all match, 1 a value does not match, 2 bad input.\n";
    return name.empty() || argc > 3 ? 2 : 0;
  }
  std::string input;
  if (argc == 3) {
    std::ifstream file(argv[2]);
    if (!file) {
      std::cout << "{\"error\":\"cannot read the input file\"}\n";
      return 2;
    }
    input.assign(std::istreambuf_iterator<char>(file), {});
  } else {
    input.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  const char* settings = std::getenv("KELWEBATM_CONFIG");
  const bank_side::CommandResult result = bank_side::runBankCommand(name, input, settings ? settings : "");
  std::cout << result.output;
  return result.exitStatus;
}
