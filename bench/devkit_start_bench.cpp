// The developer kit's start: from webatm-devkit run to the card ready in its
// reader, against pcscd's own start with the same driver and no card (until
// it lists the readers), in the same run. Goal: the kit under 1.5 times pcscd.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <winscard.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "goal.h"

// The program plays two roles. Run plainly, it times the kit and a bare pcscd in alternate rounds
// in one scratch directory, then judges the ratio of their medians. Run with --card-ready, as the
// command the kit starts, it waits for the card and leaves a timestamp in a file, which the parent
// reads back once the kit has exited.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr double kGoalRatio = 1.5;

// Times from two processes are subtracted here, which works because the steady clock on Linux has
// one origin for the whole system.
long long nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Returns the child's exit code, or -1 if it could not be spawned or died by a signal. The
// pointers in argv refer into args, so args must outlive the spawn.
int runAndWait(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Inside the kit: waits for the card in the first reader, then writes the time.
int cardReady(const char* file) {
  SCARDCONTEXT ctx = 0;
  if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &ctx) != SCARD_S_SUCCESS) return 1;
  SCARD_READERSTATE state{};
  state.szReader = "Virtual PCD 00 00";
  // UNAWARE makes the first query answer at once, so a card already present is not missed.
  state.dwCurrentState = SCARD_STATE_UNAWARE;
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < until) {
    if (SCardGetStatusChange(ctx, 1000, &state, 1) == SCARD_S_SUCCESS && (state.dwEventState & SCARD_STATE_PRESENT)) {
      std::ofstream(file) << nowNs() << "\n";
      SCardReleaseContext(ctx);
      return 0;
    }
    // Hands the last seen state back, so the next call blocks for up to a second until something
    // differs from it.
    state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
  }
  SCardReleaseContext(ctx);
  return 1;
}

// Milliseconds from webatm-devkit run to the card ready; negative on failure.
double kitStart(const fs::path& work, const char* self) {
  const fs::path file = work / "ready";
  // A file left from the previous round would otherwise pass for this round's time.
  fs::remove(file);
  const long long t0 = nowNs();
  if (runAndWait({DEVKIT_RUNNER, "run", "--", self, "--card-ready", file.string()}) != 0) return -1;
  long long ready = 0;
  std::ifstream(file) >> ready;
  // With no file ready stays 0 and the result is -1. The kit's shutdown is not counted, as the
  // stamp was taken inside it.
  return ready > t0 ? static_cast<double>(ready - t0) / 1e6 : -1;
}

// Milliseconds from pcscd's start, in a namespace as the kit starts it, with
// the kit's driver and no card, to both readers listed.
double pcscdStart(const fs::path& work) {
  const fs::path conf = work / "reader.conf.d", run = work / "run";
  fs::create_directories(conf);
  fs::create_directories(run);
  std::ofstream(conf / "bench") << "FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME   " << work.string() << "\nLIBPATH      "
                                << DEVKIT_DRIVER << "\n";
  const std::string socket = (run / "pcscd.comm").string();
  // Set in this process so that the children inherit it through environ; it is unset below, before
  // the next kit round.
  setenv("PCSCLITE_CSOCK_NAME", socket.c_str(), 1);
  // $1 is the run directory, bound over /run/pcscd so that the socket shows up outside the
  // namespace. Each exec keeps the pid, so the SIGTERM below reaches pcscd itself.
  const std::string script =
      "mount --make-rprivate / && mount -t tmpfs none /run && mkdir /run/pcscd && mount --bind \"$1\" /run/pcscd && "
      "shift && exec \"$@\" > /dev/null 2>&1";
  std::vector<std::string> args = {"unshare", getuid() == 0 ? "-m" : "-rm", "sh", "-c", script, "sh", run.string(),
                                   "pcscd", "--foreground", "--config", conf.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const long long t0 = nowNs();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "unshare", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  const int waited = runAndWait({DEVKIT_WAIT, "--quiet", "--timeout", "10000", "Virtual PCD 00 00", "Virtual PCD 00 01"});
  const long long t1 = nowNs();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  unsetenv("PCSCLITE_CSOCK_NAME");
  fs::remove_all(conf);
  fs::remove_all(run);
  return waited == 0 ? static_cast<double>(t1 - t0) / 1e6 : -1;
}

// Needs at least one value; of seven it takes index 3.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--card-ready") return cardReady(argv[2]);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/devkit-start-bench.XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return 1;
  const fs::path work = buf.data();
  // Resolved here, since in another process /proc/self/exe would name that process's program.
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::vector<double> kit, pcscd;
  for (int round = 0; round < kRounds; ++round) {
    const double k = kitStart(work, self.c_str());
    const double p = pcscdStart(work);
    if (k < 0 || p < 0) {
      std::printf("devkit start: round %d failed (kit %.1f ms, pcscd %.1f ms)\n", round, k, p);
      fs::remove_all(work);
      return 1;
    }
    kit.push_back(k);
    pcscd.push_back(p);
  }
  fs::remove_all(work);
  const double k = median(kit), p = median(pcscd);
  std::printf("webatm-devkit run to the card ready: %.1f ms (median of %d)\n", k, kRounds);
  std::printf("pcscd with the kit's driver, no card, to its readers listed: %.1f ms (median of %d)\n", p, kRounds);
  bench::Goals goals;
  // A ratio of 1.2 is met, 1.55 falls within the 5% noise (below 1.575) and gives status 3, and
  // 1.6 gives 1.
  goals.under("kit start / pcscd start", k / p, kGoalRatio, "x");
  return goals.exitStatus();
}
