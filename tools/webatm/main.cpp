// webatm: runs command vectors through MainFun of libkelwebatm.so.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "catalog.h"
#include "command_words.h"
#include "doctor.h"

namespace {

using MainFunFn = int (*)(char** argv, int argc, char* out);
// MainFun is given no length, so this size is an agreement with the module that the compiler
// cannot check. An answer holds at most 1023 characters, as the last byte is kept for the
// terminator.
constexpr int kOutputSize = 1024;

const char kUsage[] =
    "usage: webatm [--module PATH] [VERB NAME [ARG...]]\n"
    "       webatm list | doctor\n"
    "\n"
    "Runs commands of the card module (libkelwebatm.so) through its MainFun entry.\n"
    "\n"
    "  webatm mth GetComVersion      one command in a new process; prints its answer.\n"
    "                                Each call is a new process: the card session\n"
    "                                (connection, card data, ErrorInfo, a verified\n"
    "                                PIN) ends with it\n"
    "  webatm                        reads commands from standard input, one a line,\n"
    "                                and runs them all in one process, so the card\n"
    "                                session lasts from line to line; prints each\n"
    "                                answer on its own line (an empty line when the\n"
    "                                command answers nothing)\n"
    "  webatm list                   every method with its arguments, every value\n"
    "                                with read/write\n"
    "  webatm doctor                 what stands between this machine and a working\n"
    "                                card session, in order; exit status 0 when none\n"
    "\n"
    "A command is a verb, a name and the arguments:\n"
    "  mth NAME [ARG...]   run a card operation; answers its status (0 = success);\n"
    "                      a failure's message goes to standard error\n"
    "  get NAME            read a value (ErrorInfo, ReaderCount, Reader0, ID, ...)\n"
    "  set NAME VALUE      write a value; answers 0, and reads the value back where\n"
    "                      it can be read, to say whether it was stored\n"
    "On input lines, words are separated by blanks; put an argument with blanks\n"
    "in double quotes (\\\" and \\\\ inside quotes for \" and \\). Empty lines and\n"
    "lines starting with # are skipped.\n"
    "\n"
    "Exit status: 0 when every command succeeded; 1 when an operation reported a\n"
    "status other than 0 or a value was not stored; 2 for an unknown verb or name.\n"
    "\n"
    "The module is taken from --module PATH, else from $KELWEBATM_MODULE, else\n"
    "libkelwebatm.so beside this program, else the installed one\n"
    "(../lib/kel-webatm/ from this program's folder), else the build tree\n"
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

void* openModule(const std::string& chosen, std::string* tried, std::string* loaded) {
  std::vector<std::string> candidates;
  if (!chosen.empty()) {
    candidates.push_back(chosen);
  } else if (const char* env = std::getenv("KELWEBATM_MODULE"); env && *env) {
    candidates.push_back(env);
  } else {
    const std::string dir = programDir();
    candidates.push_back(dir + "/libkelwebatm.so");
    candidates.push_back(dir + "/../lib/kel-webatm/libkelwebatm.so");
    candidates.push_back(dir + "/../../plugin/libkelwebatm.so");
  }
  for (const auto& path : candidates) {
    if (access(path.c_str(), R_OK) != 0) {
      *tried += "\n  " + path + ": not found";
      continue;
    }
    if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      char resolved[4096];
      *loaded = realpath(path.c_str(), resolved) ? resolved : path;
      return module;
    }
    const char* error = dlerror();
    *tried += "\n  " + path + ": " + (error ? error : "cannot load");
  }
  return nullptr;
}

// Runs one vector (the closing entry is added here) and returns the answer.
std::string call(MainFunFn mainFun, const std::vector<std::string>& words) {
  std::vector<std::string> storage(words);
  storage.emplace_back();  // closing entry, never read as an argument
  std::vector<char*> argv;
  for (auto& w : storage) argv.push_back(w.data());
  char out[kOutputSize] = {};
  mainFun(argv.data(), static_cast<int>(argv.size()), out);
  out[kOutputSize - 1] = '\0';
  return out;
}

// The values serve as exit statuses and rise with severity, so std::max over them yields the worst
// result of a run. Keep that order when adding one.
enum Outcome { kDone = 0, kFailed = 1, kRefused = 2 };

// Runs one command and prints its answer line; says on standard error what
// the answer alone does not: a failure's message, a value not stored, a name
// MainFun does not know.
Outcome run(MainFunFn mainFun, const std::vector<std::string>& words, bool oneShot) {
  const Verb verb = words.empty() ? Verb::Unknown : webatm_verb(words[0]);
  if (verb == Verb::Unknown) {
    std::cerr << "webatm: unknown verb \"" << (words.empty() ? "" : words[0]) << "\" (mth, get or set; see --help)\n";
    std::cout << '\n' << std::flush;
    return kRefused;
  }
  if (words.size() < 2 || !webatm_knows(verb, words[1])) {
    const char* what = verb == Verb::Method ? "method" : verb == Verb::Get ? "readable value" : "writable value";
    std::cerr << "webatm: no " << what << " \"" << (words.size() < 2 ? "" : words[1])
              << "\" (webatm list shows them all)\n";
    std::cout << '\n' << std::flush;
    return kRefused;
  }
  const std::string& name = words[1];
  const bool readable = webatm_knows(Verb::Get, name);
  std::string before;
  if (verb == Verb::Set && readable) before = call(mainFun, {"get", name});
  const std::string answer = call(mainFun, words);
  std::cout << answer << '\n' << std::flush;
  if (verb == Verb::Method && answer != "0" && !answer.empty() && answer.find_first_not_of("-0123456789") == std::string::npos) {
    std::cerr << "webatm: " << name << ": status " << answer << ": " << call(mainFun, {"get", "ErrorInfo"}) << "\n";
    if (name == "ConnectDriver")
      std::cerr << "webatm: no card service? 'webatm doctor' tells whether pcscd runs\n";
    return kFailed;
  }
  if (verb == Verb::Set && readable) {
    const std::string after = call(mainFun, {"get", name});
    const std::string value = words.size() > 2 ? words[2] : "";
    if (after == before && after != value) {
      std::cerr << "webatm: " << name << " was not stored (it still reads \"" << after << "\")\n";
      return kFailed;
    }
    if (after != value) std::cerr << "webatm: " << name << " is stored as \"" << after << "\"\n";
  }
  if (oneShot && verb == Verb::Get && name == "ErrorInfo")
    std::cerr << "webatm: each call is a new process; run the operation and this get on standard input, in one process\n";
  return kDone;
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

  if (first < argc && std::string(argv[first]) == "list") {
    webatm_list(std::cout);
    return 0;
  }

  std::string tried;
  std::string loadedPath;
  void* module = openModule(modulePath, &tried, &loadedPath);
  if (first < argc && std::string(argv[first]) == "doctor") return webatm_doctor(module ? loadedPath : "", std::cout);
  if (!module) {
    std::cerr << "webatm: cannot load libkelwebatm.so:" << tried << "\n";
    return 2;
  }
  auto mainFun = reinterpret_cast<MainFunFn>(dlsym(module, "MainFun"));
  if (!mainFun) {
    std::cerr << "webatm: the module has no MainFun\n";
    return 2;
  }

  if (first < argc) return run(mainFun, std::vector<std::string>(argv + first, argv + argc), true);
  std::string line;
  int status = kDone;
  while (std::getline(std::cin, line)) {
    const auto start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    auto words = command_words(line);
    if (!words) {
      std::cerr << "webatm: unclosed quote: " << line << "\n";
      std::cout << '\n' << std::flush;  // keep one answer line per command
      status = std::max(status, static_cast<int>(kRefused));
      continue;
    }
    status = std::max(status, static_cast<int>(run(mainFun, *words, false)));
  }
  return status;
}
