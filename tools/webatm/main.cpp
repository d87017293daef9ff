// webatm: runs command vectors through MainFun of libkelwebatm.so.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "command_words.h"

namespace {

using MainFunFn = int (*)(char** argv, int argc, char* out);
constexpr int kOutputSize = 1024;

const char kUsage[] =
    "usage: webatm [--module PATH] [VERB NAME [ARG...]]\n"
    "\n"
    "Runs commands of the card module (libkelwebatm.so) through its MainFun entry.\n"
    "\n"
    "  webatm mth GetComVersion      one command; prints its answer\n"
    "  webatm                        reads commands from standard input, one a line,\n"
    "                                and runs them all in one process, so the card\n"
    "                                session lasts from line to line; prints each\n"
    "                                answer on its own line (an empty line when the\n"
    "                                command answers nothing)\n"
    "\n"
    "A command is a verb, a name and the arguments:\n"
    "  mth NAME [ARG...]   run a card operation; answers its status (0 = success)\n"
    "  get NAME            read a value (ErrorInfo, ReaderCount, Reader0, ID, ...)\n"
    "  set NAME VALUE      write a value; answers 0\n"
    "On input lines, words are separated by blanks; put an argument with blanks\n"
    "in double quotes (\\\" and \\\\ inside quotes for \" and \\). Empty lines and\n"
    "lines starting with # are skipped.\n"
    "\n"
    "The module is taken from --module PATH, else from $KELWEBATM_MODULE, else\n"
    "libkelwebatm.so beside this program, else from the build tree\n"
    "(../../plugin/libkelwebatm.so from this program's folder).\n"
    "\n"
    "Example:\n"
    "  printf '%s\\n' 'mth ConnectDriver' 'mth ListReadersName' 'get Reader0' | webatm\n";

std::string programDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<std::size_t>(n));
  const auto slash = exe.rfind('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

void* openModule(const std::string& chosen, std::string* tried) {
  std::vector<std::string> candidates;
  if (!chosen.empty()) {
    candidates.push_back(chosen);
  } else if (const char* env = std::getenv("KELWEBATM_MODULE"); env && *env) {
    candidates.push_back(env);
  } else {
    const std::string dir = programDir();
    candidates.push_back(dir + "/libkelwebatm.so");
    candidates.push_back(dir + "/../../plugin/libkelwebatm.so");
  }
  for (const auto& path : candidates) {
    if (access(path.c_str(), R_OK) != 0) {
      *tried += "\n  " + path + ": not found";
      continue;
    }
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    const char* error = dlerror();
    *tried += "\n  " + path + ": " + (error ? error : "cannot load");
  }
  return nullptr;
}

// Runs one vector (the closing entry is added here) and prints the answer.
void run(MainFunFn mainFun, const std::vector<std::string>& words) {
  std::vector<std::string> storage(words);
  storage.emplace_back();  // closing entry, never read as an argument
  std::vector<char*> argv;
  for (auto& w : storage) argv.push_back(w.data());
  char out[kOutputSize] = {};
  mainFun(argv.data(), static_cast<int>(argv.size()), out);
  out[kOutputSize - 1] = '\0';
  std::cout << out << '\n' << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modulePath;
  int first = 1;
  while (first < argc) {
    const std::string arg = argv[first];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--module") {
      if (first + 1 >= argc) {
        std::cerr << "webatm: --module needs a path\n";
        return 2;
      }
      modulePath = argv[first + 1];
      first += 2;
      continue;
    }
    if (arg.rfind("--", 0) == 0) {
      std::cerr << "webatm: unknown option " << arg << " (see --help)\n";
      return 2;
    }
    break;
  }

  std::string tried;
  void* module = openModule(modulePath, &tried);
  if (!module) {
    std::cerr << "webatm: cannot load libkelwebatm.so:" << tried << "\n";
    return 2;
  }
  auto mainFun = reinterpret_cast<MainFunFn>(dlsym(module, "MainFun"));
  if (!mainFun) {
    std::cerr << "webatm: the module has no MainFun\n";
    return 2;
  }

  if (first < argc) {
    run(mainFun, std::vector<std::string>(argv + first, argv + argc));
    return 0;
  }
  std::string line;
  int status = 0;
  while (std::getline(std::cin, line)) {
    const auto start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    auto words = command_words(line);
    if (!words) {
      std::cerr << "webatm: unclosed quote: " << line << "\n";
      std::cout << '\n' << std::flush;  // keep one answer line per command
      status = 1;
      continue;
    }
    run(mainFun, *words);
  }
  return status;
}
