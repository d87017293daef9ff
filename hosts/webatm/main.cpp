// webatm: runs command vectors through MainFun of libkelwebatm.so, checked
// against the catalog of names the module itself answers.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "catalog.h"
#include "command_check.h"
#include "command_words.h"
#include "doctor.h"
#include "log.h"
#include "program_dir.h"
#include "program_rules.h"
#include "card_service_socket.h"
#include "sandbox.h"
#include "tk_launcher.h"
#include "settings.h"
#include "status_text.h"

namespace {

using MainFunFn = int (*)(char** argv, int argc, char* out);
// MainFun is not told the buffer's size, so this must cover the longest answer the module writes,
// with its closing zero.
constexpr int kOutputSize = 1024;

// Repeats the exit statuses of Outcome and the search order of openModule, so a change to either
// needs one here.
const char kUsage[] =
    "usage: webatm [--module PATH] [VERB NAME [ARG...]]\n"
    "       webatm list | doctor [--page URL]\n"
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
    "                                command answers nothing or is refused)\n"
    "  webatm list                   every method with its arguments, every value\n"
    "                                with read/write, as the module lists them\n"
    "  webatm doctor                 what stands between this machine and a working\n"
    "                                card session, in order; exit status 0 when none\n"
    "  webatm doctor --page URL      also whether the page at URL may use the card,\n"
    "                                and if not, which line of the settings decides\n"
    "\n"
    "A command is a verb, a name and the arguments:\n"
    "  mth NAME [ARG...]   run a card operation with exactly the arguments it takes;\n"
    "                      answers its status as the page gets it (0 = success), a\n"
    "                      PC/SC code as 0x8010xxxx; a failure's message goes to\n"
    "                      standard error\n"
    "  get NAME            read a value (ErrorInfo, ReaderCount, Reader0, ID, ...)\n"
    "  set NAME VALUE      write a value; answers 0, and reads the value back where\n"
    "                      it can be read, to say whether it was stored\n"
    "On input lines, words are separated by blanks; put an argument with blanks\n"
    "in double quotes (\\\" and \\\\ inside quotes for \" and \\). Empty lines and\n"
    "lines starting with # are skipped. Messages about an input line name its\n"
    "number and never repeat a word the module does not know.\n"
    "\n"
    "A PIN goes on standard input, never on the command line, where every user of\n"
    "the machine can read it and the shell's history keeps it:\n"
    "  { printf '%s\\n' 'mth ConnectDriver' 'mth ListReadersName' \\\n"
    "      'set ReaderName \"Virtual PCD 00 00\"' 'mth ConnectCard' 'mth ReadBasicData'\n"
    "    read -rsp 'PIN: ' pin; printf 'mth VerifyPIN %s\\n' \"$pin\"; unset pin\n"
    "    printf '%s\\n' 'mth ReadTACLog' 'get TACLog0'; } | webatm\n"
    "(read and printf are the shell's own: the PIN is in no program's arguments.)\n"
    "\n"
    "Before the commands run, webatm reads the settings file as the module will\n"
    "and says on standard error what is wrong with it.\n"
    "\n"
    "Exit status: 0 when every command succeeded; 1 when an operation reported a\n"
    "status other than 0, a value was not stored, or the settings have a problem;\n"
    "2 for a command the module cannot take (an unknown verb or name, too many or\n"
    "too few arguments) or a usage error. A session exits with the worst of its\n"
    "lines.\n"
    "\n"
    "The module is taken from --module PATH, else from $KELWEBATM_MODULE, else\n"
    "libkelwebatm.so beside this program, else the installed one\n"
    "(../lib/kel-webatm/ from this program's folder), else the build tree\n"
    "(../../plugin/libkelwebatm.so from this program's folder).\n";

// The values are exit statuses and also ranks: std::max picks the worst of several, so they must
// keep rising with severity.
enum Outcome { kDone = 0, kFailed = 1, kRefused = 2 };

// Returns the first candidate that loads, with its path in loaded. Otherwise it returns null, and
// tried holds one line per candidate with the reason.
void* openModule(const std::string& chosen, std::string* tried, std::string* loaded) {
  std::vector<std::string> candidates;
  // A path given by option or environment is the only candidate: if it fails, there is no fallback
  // to the installed module. An empty variable counts as unset.
  if (!chosen.empty()) {
    candidates.push_back(chosen);
  } else if (const char* env = std::getenv("KELWEBATM_MODULE"); env && *env) {
    candidates.push_back(env);
  } else {
    const std::string dir = webatm::programDir();
    candidates.push_back(dir + "/libkelwebatm.so");
    candidates.push_back(dir + "/../lib/kel-webatm/libkelwebatm.so");
    candidates.push_back(dir + "/../../plugin/libkelwebatm.so");
  }
  for (const auto& path : candidates) {
    // Asked ahead of dlopen so that a missing file gets a short message of its own. A file that is
    // there but does not load is noted too, and the search goes on.
    if (access(path.c_str(), R_OK) != 0) {
      *tried += "\n  " + path + ": not found";
      continue;
    }
    // RTLD_NOW resolves the module's functions at once, so a missing one shows here and not in the
    // middle of a card session; RTLD_LOCAL keeps its symbols away from libraries loaded later.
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

// mainFun points into the loaded module, which main does not close, so it stays valid while
// commands run.
struct Module {
  MainFunFn mainFun;
  Catalog catalog;
};

// Runs one vector (the closing entry is added here) and returns the answer.
std::string call(const Module& module, const std::vector<std::string>& words) {
  // MainFun takes writable char pointers, so it gets copies and the caller's words stay as they
  // were.
  std::vector<std::string> storage(words);
  storage.emplace_back();  // closing entry, never read as an argument
  std::vector<char*> argv;
  // Taken only once storage is complete: adding a string later could move the others and leave
  // these pointers dangling. The count passed on includes the closing entry, so "get ErrorInfo" is
  // passed as 3.
  for (auto& w : storage) argv.push_back(w.data());
  // Zeroed, so that a call that writes nothing reads as an empty answer.
  char out[kOutputSize] = {};
  module.mainFun(argv.data(), static_cast<int>(argv.size()), out);
  out[kOutputSize - 1] = '\0';
  return out;
}

// The input line's number before a message, in a session.
std::string from(int line) { return line > 0 ? "line " + std::to_string(line) + ": " : ""; }

// Runs one command and prints its answer line; says on standard error what
// the answer alone does not: a refusal, a failure's message, a value not stored.
Outcome run(const Module& module, const std::vector<std::string>& words, int line) {
  // Must come first: the lookups below use words[1], words[2] and the catalog's entries without
  // testing them again.
  if (const std::string refusal = webatm::refusal(module.catalog, words); !refusal.empty()) {
    logs::error(from(line) + refusal);
    std::cout << '\n' << std::flush;  // keep one answer line per command
    return kRefused;
  }
  const Verb verb = webatm::verbOf(words[0]);
  const std::string& name = words[1];
  if (line == 0 && webatm::carriesPin(module.catalog, words))
    logs::warning(
        "a PIN on the command line can be read by every user of this machine; "
        "give it on standard input (see --help)");
  const CatalogValue* value = verb == Verb::Method ? nullptr : module.catalog.value(name);
  const bool readBack = verb == Verb::Set && value->readable;
  std::string before;
  // Has to be read before the write, or there would be nothing to tell an ignored value from an
  // altered one.
  if (readBack) before = call(module, {"get", name});
  const std::string answer = call(module, words);

  // Methods that answer text skip this block, and their answer is printed unchanged further down.
  if (verb == Verb::Method && !module.catalog.method(name)->answersText) {
    const std::string status = webatm::statusText(answer);
    // Printed before it is judged, so a failed command also has its answer line. The flush lets a
    // program reading through a pipe see it at once.
    std::cout << status << '\n' << std::flush;
    if (status == "0") return kDone;
    if (status.empty()) {
      logs::error(from(line) + name + ": the module answered nothing");
      return kFailed;
    }
    // ErrorInfo is fetched right after the failed call, in the same process, before another
    // command can run. It goes to the log only, which keeps standard output at one line per
    // command.
    logs::error(from(line) + name + ": status " + status + ": " + call(module, {"get", "ErrorInfo"}));
    if (name == "ConnectDriver")
      logs::error(from(line) + "no card service? 'webatm doctor' tells whether pcscd runs");
    return kFailed;
  }
  std::cout << answer << '\n' << std::flush;
  if (readBack) {
    const std::string after = call(module, {"get", name});
    const std::string& wanted = words[2];
    // Unchanged and not what was asked means the write did not take. With A before and B wanted,
    // reading A is a failure, while reading some C gives only the warning below.
    if (after == before && after != wanted) {
      logs::error(from(line) + name + " was not stored (it still reads \"" + after + "\")");
      return kFailed;
    }
    if (after != wanted) logs::warning(from(line) + name + " is stored as \"" + after + "\"");
  }
  // In a session the operation and this get share a process, so the warning is for a single
  // command only.
  if (line == 0 && verb == Verb::Get && name == "ErrorInfo")
    logs::warning("each call is a new process; run the operation and this get on standard input, in one process");
  return kDone;
}

// The settings file as the module will read it; its problems are said before
// the first command, so that a session knows why an operation will refuse.
Outcome checkSettings() {
  const conf::Settings s = conf::readFile(conf::filePath());
  // Problems do not stop the commands; they only raise the exit status to at least 1.
  if (s.problems.empty()) return kDone;
  const std::string where = s.path.empty() ? "settings" : "settings " + s.path;
  for (const auto& p : s.problems) logs::error(where + ": " + p);
  logs::error("the operations that need the settings will refuse; 'webatm doctor' says more");
  return kFailed;
}

int runSession(const Module& module) {
  int status = checkSettings();
  std::string text;
  int line = 0;
  while (std::getline(std::cin, text)) {
    // Counted before blank lines and comments are skipped, so the number in a message matches the
    // user's input.
    ++line;
    const auto start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos || text[start] == '#') continue;
    // No value means a quote was left open; the line is refused without being run.
    const auto words = webatm::commandWords(text);
    if (!words) {
      logs::error(from(line) + "unclosed quote");
      // Stands in for the answer, so that a reader pairing answers with commands does not lose its
      // place.
      std::cout << '\n' << std::flush;
      // The session goes on after a refused line, and only its exit status remembers it.
      status = std::max(status, static_cast<int>(kRefused));
      continue;
    }
    status = std::max(status, static_cast<int>(run(module, *words, line)));
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  logs::setProgram("webatm");
  std::string modulePath;
  int first = 1;
  // Options are recognised only ahead of the command. The loop ends at the first other word, so
  // later words starting with "--" reach the command untouched.
  while (first < argc) {
    const std::string arg = argv[first];
    // Answered before a module is looked for, so help works without one.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--module") {
      if (first + 1 >= argc) {
        logs::error("--module needs a path");
        return kRefused;
      }
      // When the option is repeated, the last path wins.
      modulePath = argv[first + 1];
      first += 2;
      continue;
    }
    if (arg.rfind("--", 0) == 0) {
      logs::error("unknown option " + arg + " (see --help)");
      return kRefused;
    }
    break;
  }
  // Empty when no words follow the options, which leads to the session at the end.
  const std::string command = first < argc ? argv[first] : "";

  std::string tried;
  std::string loadedPath;
  void* handle = openModule(modulePath, &tried, &loadedPath);
  std::string noCatalog;
  std::optional<Catalog> catalog;
  // Skipped when no module was loaded, and then noCatalog stays empty as well.
  if (handle) catalog = Catalog::of(handle, &noCatalog);
  // Comes before the load errors below, since explaining a module that cannot be used is part of
  // doctor's work. It also returns before the launcher is started and the sandbox entered.
  if (command == "doctor") {
    std::string page;
    if (first + 1 < argc) {
      // Accepts exactly two further words, --page and the URL: with doctor as argument 1, argc has
      // to be 4.
      if (std::string(argv[first + 1]) != "--page" || first + 3 != argc) {
        logs::error("doctor takes no more than --page URL (see --help)");
        return kRefused;
      }
      page = argv[first + 2];
    }
    return webatm::doctor(handle ? loadedPath : "", catalog ? "" : noCatalog, page, std::cout);
  }
  if (!handle) {
    logs::error("cannot load libkelwebatm.so:" + tried);
    return kRefused;
  }
  if (!catalog) {
    logs::error(loadedPath + ": " + noCatalog);
    return kRefused;
  }
  // Needs the catalog alone, so it is answered before MainFun is looked up.
  if (command == "list") {
    catalog->list(std::cout);
    return kDone;
  }
  auto mainFun = reinterpret_cast<MainFunFn>(dlsym(handle, "MainFun"));
  if (!mainFun) {
    logs::error(loadedPath + " has no MainFun");
    return kRefused;
  }
  const Module module{mainFun, *catalog};
  // Everything is loaded and the settings are known: the renderer's launcher
  // is forked while it still can be, then what the module does is confined
  // to what a card session needs.
  tk::launcher::start(tk::launcher::rendererFor({loadedPath}));
  // The rules are built from the module, the settings file and the card service's socket, and take
  // hold before the settings are checked or a command runs.
  sandbox::report(sandbox::enter(sandbox::hostRules({loadedPath}, conf::filePath(), pcsc::cardServiceSocket())));
  if (first < argc) {
    const int settings = checkSettings();
    return std::max(settings, static_cast<int>(run(module, std::vector<std::string>(argv + first, argv + argc), 0)));
  }
  return runSession(module);
}
