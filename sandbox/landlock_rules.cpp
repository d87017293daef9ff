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

enum class Kind { Fs, Net, Scope };

// Each right this code names and the ABI that brought it. Past 6 the ABI is
// a lower bound: such a right is used where the kernel accepts it.
struct Right {
  Kind kind;
  std::uint64_t bit;
  int abi;
};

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
constexpr std::uint64_t kRefer = 1ULL << 13;
constexpr std::uint64_t kTruncate = 1ULL << 14;
constexpr std::uint64_t kIoctlDev = 1ULL << 15;
constexpr std::uint64_t kConnectUnix = 1ULL << 16;  // a unix socket reached by its path
constexpr std::uint64_t kBindTcp = 1ULL << 0;
constexpr std::uint64_t kConnectTcp = 1ULL << 1;
constexpr std::uint64_t kBindUdp = 1ULL << 2;
constexpr std::uint64_t kSendUdp = 1ULL << 3;  // connect and send
constexpr std::uint64_t kScopeAbstractUnix = 1ULL << 0;
constexpr std::uint64_t kScopeSignal = 1ULL << 1;

constexpr int kPast6 = 7;

constexpr Right kRights[] = {
    {Kind::Fs, kExecute, 1},           {Kind::Fs, kWriteFile, 1},         {Kind::Fs, kReadFile, 1},
    {Kind::Fs, kReadDir, 1},           {Kind::Fs, kRemoveDir, 1},         {Kind::Fs, kRemoveFile, 1},
    {Kind::Fs, kMakeChar, 1},          {Kind::Fs, kMakeDir, 1},           {Kind::Fs, kMakeReg, 1},
    {Kind::Fs, kMakeSock, 1},          {Kind::Fs, kMakeFifo, 1},          {Kind::Fs, kMakeBlock, 1},
    {Kind::Fs, kMakeSym, 1},           {Kind::Fs, kRefer, 2},             {Kind::Fs, kTruncate, 3},
    {Kind::Net, kBindTcp, 4},          {Kind::Net, kConnectTcp, 4},       {Kind::Fs, kIoctlDev, 5},
    {Kind::Scope, kScopeSignal, 6},    {Kind::Scope, kScopeAbstractUnix, 6}, {Kind::Fs, kConnectUnix, kPast6},
    {Kind::Net, kBindUdp, kPast6},     {Kind::Net, kSendUdp, kPast6},
};

// The struct's size the kernel expects at this ABI.
std::size_t rulesetSize(int abi) {
  if (abi >= 6) return sizeof(RulesetAttr);
  if (abi >= 4) return offsetof(RulesetAttr, scoped);
  return offsetof(RulesetAttr, handledNet);
}

// Whether this kernel takes a ruleset that handles this one right.
bool kernelTakes(const Right& r, int abi) {
  RulesetAttr attr{r.kind == Kind::Fs ? r.bit : kReadFile, r.kind == Kind::Net ? r.bit : 0,
                   r.kind == Kind::Scope ? r.bit : 0};
  const long fd = ::syscall(SYS_landlock_create_ruleset, &attr, rulesetSize(abi), 0);
  if (fd < 0) return false;
  ::close(static_cast<int>(fd));
  return true;
}

// Every right of the ABI, handled, so that what no rule grants is refused;
// the abstract-socket scope only when the rules ask for it.
RulesetAttr handledAt(int abi, const Rules& rules) {
  RulesetAttr attr{0, 0, 0};
  for (const Right& r : kRights) {
    if (r.abi > abi || (r.abi > 6 && !kernelTakes(r, abi))) continue;
    if (r.kind == Kind::Scope && r.bit == kScopeAbstractUnix && rules.abstractUnix) continue;
    (r.kind == Kind::Fs ? attr.handledFs : r.kind == Kind::Net ? attr.handledNet : attr.scoped) |= r.bit;
  }
  return attr;
}

constexpr std::uint64_t kReadRights = kReadFile | kReadDir;
constexpr std::uint64_t kWriteRights = kReadRights | kWriteFile | kRemoveDir | kRemoveFile | kMakeDir | kMakeReg |
                                       kMakeSock | kMakeFifo | kMakeSym | kRefer | kTruncate;
constexpr std::uint64_t kExecuteRights = kExecute | kReadFile;
// A rule on a file may grant only what applies to files.
constexpr std::uint64_t kFileRights = kExecute | kWriteFile | kReadFile | kTruncate | kIoctlDev | kConnectUnix;

// Adds one rule; a path that is not there is left out.
bool addRule(int ruleset, const std::string& path, std::uint64_t rights, std::uint64_t handled, std::string* problem) {
  if ((rights & handled) == 0) return true;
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

Confined confinedAt(int abi, const Rules& rules) {
  Confined c;
  if (abi <= 0) return c;
  const RulesetAttr a = handledAt(abi, rules);
  c.files = true;
  c.tcp = (a.handledNet & kConnectTcp) != 0;
  c.udp = (a.handledNet & kSendUdp) != 0;
  c.signals = (a.scoped & kScopeSignal) != 0;
  c.abstractUnix = (a.scoped & kScopeAbstractUnix) != 0;
  c.pathUnix = (a.handledFs & kConnectUnix) != 0;
  return c;
}

bool restrict(const Rules& rules, int abi, std::string* problem) {
  RulesetAttr attr = handledAt(abi, rules);
  const int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, rulesetSize(abi), 0));
  if (ruleset < 0) {
    *problem = std::string("Landlock: no ruleset: ") + std::strerror(errno);
    return false;
  }
  bool ok = true;
  for (const auto& p : rules.read) ok = ok && addRule(ruleset, p, kReadRights, attr.handledFs, problem);
  for (const auto& p : rules.write) ok = ok && addRule(ruleset, p, kWriteRights, attr.handledFs, problem);
  for (const auto& p : rules.execute) ok = ok && addRule(ruleset, p, kExecuteRights, attr.handledFs, problem);
  for (const auto& p : rules.connect) ok = ok && addRule(ruleset, p, kConnectUnix, attr.handledFs, problem);
  if (ok && ::syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
    *problem = std::string("Landlock: not entered: ") + std::strerror(errno);
    ok = false;
  }
  ::close(ruleset);
  return ok;
}

}  // namespace sandbox::landlock
