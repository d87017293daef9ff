#include "landlock_rules.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sandbox::landlock {
namespace {

// The kernel's interface (linux/landlock.h), written out here: the system's
// header may be older than the ABI the kernel offers.
struct RulesetAttr {
  std::uint64_t handledFs;
  std::uint64_t handledNet;  // ABI 4
  std::uint64_t scoped;      // ABI 6
};
struct PathBeneathAttr {
  std::uint64_t allowed;
  std::int32_t parentFd;
} __attribute__((packed));

constexpr unsigned kCreateRulesetVersion = 1U << 0;
constexpr int kRulePathBeneath = 1;

constexpr std::uint64_t kExecute = 1ULL << 0;
constexpr std::uint64_t kWriteFile = 1ULL << 1;
constexpr std::uint64_t kReadFile = 1ULL << 2;
constexpr std::uint64_t kReadDir = 1ULL << 3;
constexpr std::uint64_t kRemoveDir = 1ULL << 4;
constexpr std::uint64_t kRemoveFile = 1ULL << 5;
constexpr std::uint64_t kMakeChar = 1ULL << 6;
constexpr std::uint64_t kMakeDir = 1ULL << 7;
constexpr std::uint64_t kMakeReg = 1ULL << 8;
constexpr std::uint64_t kMakeSock = 1ULL << 9;
constexpr std::uint64_t kMakeFifo = 1ULL << 10;
constexpr std::uint64_t kMakeBlock = 1ULL << 11;
constexpr std::uint64_t kMakeSym = 1ULL << 12;
constexpr std::uint64_t kRefer = 1ULL << 13;     // ABI 2
constexpr std::uint64_t kTruncate = 1ULL << 14;  // ABI 3
constexpr std::uint64_t kIoctlDev = 1ULL << 15;  // ABI 5
constexpr std::uint64_t kBindTcp = 1ULL << 0;     // ABI 4, network
constexpr std::uint64_t kConnectTcp = 1ULL << 1;  // ABI 4, network
constexpr std::uint64_t kScopeSignal = 1ULL << 1;  // ABI 6: no signals to processes outside the domain

// What each ABI can refuse: every right it names is handled, so what no rule
// grants is refused.
std::uint64_t handledFs(int abi) {
  std::uint64_t all = kExecute | kWriteFile | kReadFile | kReadDir | kRemoveDir | kRemoveFile | kMakeChar | kMakeDir |
                      kMakeReg | kMakeSock | kMakeFifo | kMakeBlock | kMakeSym;
  if (abi >= 2) all |= kRefer;
  if (abi >= 3) all |= kTruncate;
  if (abi >= 5) all |= kIoctlDev;
  return all;
}

// The struct's size the kernel expects at this ABI.
std::size_t rulesetSize(int abi) {
  if (abi >= 6) return sizeof(RulesetAttr);
  if (abi >= 4) return offsetof(RulesetAttr, scoped);
  return offsetof(RulesetAttr, handledNet);
}

constexpr std::uint64_t kReadRights = kReadFile | kReadDir;
constexpr std::uint64_t kWriteRights = kReadRights | kWriteFile | kRemoveDir | kRemoveFile | kMakeDir | kMakeReg |
                                       kMakeSock | kMakeFifo | kMakeSym | kRefer | kTruncate;
constexpr std::uint64_t kExecuteRights = kExecute | kReadFile;
// A rule on a file may grant only what applies to files.
constexpr std::uint64_t kFileRights = kExecute | kWriteFile | kReadFile | kTruncate | kIoctlDev;

// Adds one rule; a path that is not there is left out.
bool addRule(int ruleset, const std::string& path, std::uint64_t rights, std::uint64_t handled, std::string* problem) {
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) rights &= kFileRights;
  PathBeneathAttr rule{rights & handled, fd};
  const long rc = ::syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0);
  const int error = errno;
  ::close(fd);
  if (rc != 0) {
    *problem = "Landlock refused the rule for " + path + ": " + std::strerror(error);
    return false;
  }
  return true;
}

}  // namespace

int kernelAbi() {
  const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

bool restrict(const Rules& rules, int abi, std::string* problem) {
  RulesetAttr attr{handledFs(abi), abi >= 4 ? (kBindTcp | kConnectTcp) : 0, abi >= 6 ? kScopeSignal : 0};
  const int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, rulesetSize(abi), 0));
  if (ruleset < 0) {
    *problem = std::string("Landlock: no ruleset: ") + std::strerror(errno);
    return false;
  }
  bool ok = true;
  for (const auto& p : rules.read) ok = ok && addRule(ruleset, p, kReadRights, attr.handledFs, problem);
  for (const auto& p : rules.write) ok = ok && addRule(ruleset, p, kWriteRights, attr.handledFs, problem);
  for (const auto& p : rules.execute) ok = ok && addRule(ruleset, p, kExecuteRights, attr.handledFs, problem);
  if (ok && ::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
    *problem = std::string("Landlock: not entered: ") + std::strerror(errno);
    ok = false;
  }
  ::close(ruleset);
  return ok;
}

}  // namespace sandbox::landlock
