// One bridge host, 100,000 requests of a page (reads, writes, queries, calls
// and batches, with the driver opened and closed now and then through
// pcscd): its resident memory after the first thousand and at the end, and
// their ratio. Flat means a ratio near 1; above 1.2 the run fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Starts the host as a child process with a throwaway settings file and talks to it over two
// pipes, one request at a time. After an opening message, main builds each request from its
// number, sends it through Host::exchange and checks that the reply carries the same number. The
// child's memory is sampled from /proc between requests, while its input is still open; main then
// closes that pipe and waits for the child to exit.
extern char** environ;

namespace {

using nlohmann::json;

constexpr int kRequests = 100000;
constexpr int kWarmUp = 1000;
constexpr double kFlat = 1.2;

struct Host {
  pid_t pid = -1;
  int to = -1, from = -1;

  // A pipe may hand over fewer bytes than asked, so this keeps reading until n have come. End of
  // file and an error both give false.
  bool readAll(char* into, std::size_t n) const {
    for (std::size_t done = 0; done < n;) {
      const ssize_t got = ::read(from, into + done, n - done);
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }
  // A frame is a 4-byte length in the machine's byte order, then that many bytes of JSON, both
  // ways. A failed or short transfer gives a null value and unparsable text a discarded one, so
  // callers can test is_object() for both.
  json exchange(const json& request) const {
    const std::string body = request.dump();
    const uint32_t length = static_cast<uint32_t>(body.size());
    std::string frame(reinterpret_cast<const char*>(&length), sizeof length);
    frame += body;
    if (::write(to, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return nullptr;
    uint32_t replyLength = 0;
    if (!readAll(reinterpret_cast<char*>(&replyLength), sizeof replyLength)) return nullptr;
    std::string reply(replyLength, '\0');
    if (!readAll(reply.data(), replyLength)) return nullptr;
    return json::parse(reply, nullptr, false);
  }
};

long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// The i-th request of the mix.
json request(int i) {
  json r = {{"id", i}};
  switch (i % 10) {
    case 0: r["get"] = "ErrorInfo"; break;
    case 1: r["set"] = "Amount", r["value"] = std::to_string(100 + i % 9000); break;
    case 2: r["has"] = "TAC"; break;
    case 3: r["call"] = "GetComVersion", r["args"] = json::array(); break;
    case 4:
      r["batch"] = json::array();
      for (const char* name : {"CardNo", "AccountNo0", "AccountNo1", "IssuerBankNo", "ReaderType", "TAC"})
        r["batch"].push_back({{"get", name}});
      r["batch"].push_back({{"set", "InAccountNo"}, {"value", "0080444455556666"}});
      break;
    case 5: r["set"] = "ReaderName", r["value"] = "Virtual PCD 00 00"; break;
    case 6: r["call"] = "SetReaderType", r["args"] = {std::to_string(1 + i % 3)}; break;
    case 7: r["get"] = "ReaderCount"; break;
    case 8: r["call"] = "NoSuchMethod", r["args"] = {"x"}; break;
    // i = 9, 2009, 4009 connect and 1009, 3009 disconnect, so the two alternate, 50 times each
    // over the run.
    case 9:
      // The driver through pcscd now and then, a cheap read otherwise.
      if (i % 1000 == 9) r["call"] = i % 2000 == 9 ? "ConnectDriver" : "DisconnectDriver", r["args"] = json::array();
      else r["get"] = "shSW12";
      break;
  }
  return r;
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelwebatm-bridge-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) return 2;
  const std::string settings = pattern + "/plugin.conf";
  std::string pool;
  // 7 shares no factor with 26, so each full run of 26 characters holds every letter once, and i /
  // 26 shifts the next run by one: i = 0 gives A, 1 gives H, 26 gives B.
  for (int i = 0; i < 1000; ++i) pool += static_cast<char>('A' + (i * 7 + i / 26) % 26);
  std::ofstream(settings) << "allow_domain = bank.example\nkey_pool = " << pool << "\nsession_key_head = ATM\n";
  // Must come before the spawn, which hands the child this environment.
  setenv("KELWEBATM_CONFIG", settings.c_str(), 1);

  Host host;
  int in[2], out[2];
  // Close-on-exec leaves the child only the copies that dup2 makes on 0 and 1. If it also
  // inherited in[1], closing host.to would never give it end of input.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return 2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = BRIDGE_HOST_PATH, moduleFlag = "--module", module = MODULE_PATH;
  char* argv[] = {program.data(), moduleFlag.data(), module.data(), nullptr};
  if (posix_spawn(&host.pid, argv[0], &actions, nullptr, argv, environ) != 0) return 2;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // With this end still open here, a read from a host that died would block instead of returning
  // end of file.
  close(out[1]);
  host.to = in[1];
  host.from = out[0];

  int failures = 0;
  const json ready = host.exchange({{"open", {{"origin", "https://bank.example"}}}});
  if (!ready.is_object() || !ready.contains("ready")) {
    std::fprintf(stderr, "bridge_memory_bench: the host did not open: %s\n", ready.dump().c_str());
    return 1;
  }
  long start = 0, half = 0;
  for (int i = 1; i <= kRequests; ++i) {
    const json reply = host.exchange(request(i));
    if (!reply.is_object() || reply.value("id", -1) != i) {
      std::fprintf(stderr, "bridge_memory_bench: request %d: %s\n", i, reply.dump().c_str());
      ++failures;
      break;
    }
    if (i == kWarmUp) start = residentKiB(host.pid);
    if (i == kRequests / 2) half = residentKiB(host.pid);
  }
  const long after = residentKiB(host.pid);
  close(host.to);
  int status = 0;
  waitpid(host.pid, &status, 0);
  std::filesystem::remove_all(pattern);

  // Stays 0 if the run broke off before request 1000 or that sample failed, and the ratio > 0 test
  // below then fails the run. 20000 KiB growing to 25000 gives 1.25, above the limit.
  const double ratio = start > 0 ? static_cast<double>(after) / static_cast<double>(start) : 0;
  std::printf("bridge host resident memory over %d requests: %ld KiB after %d, %ld KiB after %d, %ld KiB after %d\n",
              kRequests, start, kWarmUp, half, kRequests / 2, after, kRequests);
  std::printf("ratio end / start: %.3f (flat: at most %.1f)\n", ratio, kFlat);
  return failures == 0 && ratio > 0 && ratio <= kFlat ? 0 : 1;
}
