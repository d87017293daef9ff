// vcard: a virtual FISC card in a vpcd reader, driven from stdin or a FIFO.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "control.h"

namespace {

void usage(std::ostream& out) {
  out << "usage: vcard --profile FILE [--port N | --socket PATH] [--control FIFO] [--no-insert]\n"
         "Serves a virtual card to the vpcd reader listening on 127.0.0.1:N\n"
         "(35963 = \"Virtual PCD 00 00\", 35964 = \"Virtual PCD 00 01\"),\n"
         "or to the developer kit's reader listening on the unix socket PATH, and says\n"
         "\"inserted\" once the reader has asked for the card (an error after 5 s,\n"
         "naming who holds it).\n"
         "Commands are read from stdin and, with --control, from the FIFO\n"
         "(created when missing), one a line:\n"
      << vcard::Controller::help();
}

std::atomic<bool> g_quit{false};
std::atomic<bool> stdinDone{true};

void say(const std::string& text) {
  static std::mutex mu;
  std::lock_guard<std::mutex> lk(mu);
  std::cout << text << std::flush;
}

// Opened read-write so that writers coming and going never give us EOF.
void serveFifo(const std::string& path, vcard::Controller& ctl, const std::function<void()>& onQuit) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    say("error: " + path + ": " + std::strerror(errno) + "\n");
    return;
  }
  std::string pending;
  char buf[512];
  while (!g_quit) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      bool quit = false;
      say(ctl.run(line, &quit));
      if (quit) {
        g_quit = true;
        onQuit();
      }
    }
  }
  close(fd);
}

struct Options {
  std::string profilePath;
  std::string fifo;
  std::string socketPath;
  long port = vcard::kVpcdPort0;
  bool insertAtStart = true;
  bool help = false;
};

// The program's arguments: a name (and its short form), whether a value
// follows, and where it goes.
struct Flag {
  const char* name;
  const char* shortName;
  bool takesValue;
  void (*set)(Options& o, const std::string& value);
};

const Flag kFlags[] = {
    {"--help", "-h", false, [](Options& o, const std::string&) { o.help = true; }},
    {"--profile", nullptr, true, [](Options& o, const std::string& v) { o.profilePath = v; }},
    {"--port", nullptr, true, [](Options& o, const std::string& v) { o.port = std::strtol(v.c_str(), nullptr, 10); }},
    {"--socket", nullptr, true, [](Options& o, const std::string& v) { o.socketPath = v; }},
    {"--control", nullptr, true, [](Options& o, const std::string& v) { o.fifo = v; }},
    {"--no-insert", nullptr, false, [](Options& o, const std::string&) { o.insertAtStart = false; }},
};

// The options, or the exit status when the arguments end the program here.
std::optional<int> parseArguments(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto* flag = std::find_if(std::begin(kFlags), std::end(kFlags), [&](const Flag& f) {
      return a == f.name || (f.shortName && a == f.shortName);
    });
    if (flag == std::end(kFlags)) {
      std::cerr << "vcard: unknown argument " << a << "\n";
      usage(std::cerr);
      return 2;
    }
    if (flag->takesValue && i + 1 >= argc) {
      std::cerr << "vcard: " << a << " needs a value\n";
      return 2;
    }
    flag->set(*o, flag->takesValue ? argv[++i] : "");
    if (o->help) {
      usage(std::cout);
      return 0;
    }
  }
  if (o->profilePath.empty() || o->port <= 0 || o->port > 65535) {
    usage(std::cerr);
    return 2;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (auto done = parseArguments(argc, argv, &options)) return *done;
  const std::string& profilePath = options.profilePath;
  const std::string& fifo = options.fifo;
  const long port = options.port;
  const bool insertAtStart = options.insertAtStart;
  std::string error;
  auto profile = vcard::loadProfile(profilePath, &error);
  if (!profile) {
    std::cerr << "vcard: " << error << "\n";
    return 1;
  }
  vcard::VirtualCard card(*profile);
  vcard::VpcdLink link = options.socketPath.empty() ? vcard::VpcdLink(card, static_cast<uint16_t>(port))
                                                    : vcard::VpcdLink(card, vcard::UnixSocket{options.socketPath});
  vcard::Controller ctl(card, link);

  // The FIFO is there before "inserted" is said: a driver that writes to it
  // at once must not make a plain file of it.
  if (!fifo.empty()) {
    struct stat st {};
    if (mkfifo(fifo.c_str(), 0600) != 0 && (errno != EEXIST || stat(fifo.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))) {
      std::cerr << "vcard: " << fifo << ": " << (errno == EEXIST ? "exists and is not a FIFO" : std::strerror(errno))
                << "\n";
      return 1;
    }
  }

  if (insertAtStart) {
    // pcscd may still be loading the driver: give it five seconds, trying often
    // so that a card started beside pcscd is in as soon as the reader is there.
    // A reader that takes the connection but not the card is an error at once.
    bool ok = false;
    for (int tries = 0; tries < 500 && !(ok = link.insert(&error)) && link.refused(); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!ok) {
      // Nothing to serve: a card that cannot reach its reader is an error.
      std::cerr << "vcard: the card is not in its reader: " << error
                << (link.refused() ? " (is pcscd running with its reader driver?)" : "") << "\n";
      return 1;
    }
    say("inserted\n");
  }

  std::thread fifoThread;
  if (!fifo.empty()) {
    stdinDone = false;
    fifoThread = std::thread([&] {
      serveFifo(fifo, ctl, [&] {
        // stdin may still block in a read: leave from here.
        if (!stdinDone) {
          link.remove();
          std::_Exit(0);
        }
      });
    });
  }

  std::string line;
  while (!g_quit && std::getline(std::cin, line)) {
    bool quit = false;
    say(ctl.run(line, &quit));
    if (quit) g_quit = true;
  }
  stdinDone = true;
  // Without a FIFO, end of stdin ends the program; with one, wait for its quit.
  if (fifoThread.joinable()) {
    if (g_quit) {
      // Wake the reader blocked on the FIFO.
      int w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (w >= 0) {
        ssize_t ignored = write(w, "\n", 1);
        (void)ignored;
        close(w);
      }
    }
    fifoThread.join();
  }
  link.remove();
  return 0;
}
