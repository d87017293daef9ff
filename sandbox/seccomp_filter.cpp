#include "seccomp_filter.h"

#include <linux/audit.h>
#include <linux/memfd.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <span>
#include <utility>

namespace sandbox::seccomp {
namespace {

// LeakSanitizer stops the threads with ptrace to look for leaks at exit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakCheckNeedsPtrace = true;
#else
constexpr bool kLeakCheckNeedsPtrace = false;
#endif

// Older system headers lack these.
#ifndef MFD_NOEXEC_SEAL
#define MFD_NOEXEC_SEAL 0x0008U
#endif
#ifndef CLONE_NEWTIME
#define CLONE_NEWTIME 0x00000080
#endif
#ifndef TIOCLINUX
#define TIOCLINUX 0x541C
#endif

// Calls an architecture (or older headers) lacks stay out of its filter.
#ifndef __NR_move_mount
#define __NR_move_mount (-1)
#endif
#ifndef __NR_open_tree
#define __NR_open_tree (-1)
#endif
#ifndef __NR_fsopen
#define __NR_fsopen (-1)
#endif
#ifndef __NR_fsconfig
#define __NR_fsconfig (-1)
#endif
#ifndef __NR_fsmount
#define __NR_fsmount (-1)
#endif
#ifndef __NR_fspick
#define __NR_fspick (-1)
#endif
#ifndef __NR_mount_setattr
#define __NR_mount_setattr (-1)
#endif
#ifndef __NR_io_uring_setup
#define __NR_io_uring_setup (-1)
#endif
#ifndef __NR_io_uring_enter
#define __NR_io_uring_enter (-1)
#endif
#ifndef __NR_io_uring_register
#define __NR_io_uring_register (-1)
#endif
#ifndef __NR_clone3
#define __NR_clone3 (-1)
#endif

// The numbering the filter knows; a call in any other is refused. On
// x86_64 the x32 numbers (from __X32_SYSCALL_BIT up) are another numbering
// under the same audit architecture.
#if defined(__x86_64__) && !defined(__ILP32__)
constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
constexpr std::uint32_t kAnotherNumberingFrom = __X32_SYSCALL_BIT;
#elif defined(__aarch64__) && defined(__AARCH64EL__)
constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
constexpr std::uint32_t kAnotherNumberingFrom = 0;  // none
#else
constexpr std::uint32_t kArch = 0;
constexpr std::uint32_t kAnotherNumberingFrom = 0;  // none
#endif

constexpr std::uint64_t kNamespaceFlags[] = {CLONE_NEWNS,  CLONE_NEWUTS, CLONE_NEWIPC,   CLONE_NEWUSER,
                                             CLONE_NEWPID, CLONE_NEWNET, CLONE_NEWCGROUP};

struct Call {
  const char* name;
  long number;
};
// A call's name and its number here.
#define SANDBOX_CALL(name) #name, __NR_##name

using Op = Compare::Op;

// A program being written: jumps name labels, placed later on.
class Writer {
 public:
  static constexpr int kNext = -1;  // the instruction that follows

  int label() {
    places_.push_back(-1);
    return static_cast<int>(places_.size()) - 1;
  }
  void place(int label) { places_[static_cast<std::size_t>(label)] = static_cast<int>(code_.size()); }
  void load(std::size_t offset) { add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offset))); }
  void mask(std::uint32_t bits) { add(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, bits)); }
  void jump(std::uint16_t test, std::uint32_t k, int yes, int no) {
    add(BPF_JUMP(BPF_JMP | test | BPF_K, k, 0, 0), yes, no);
  }
  void go(int to) { add(BPF_JUMP(BPF_JMP | BPF_JA, 0, 0, 0), to); }
  void ret(std::uint32_t action) { add(BPF_STMT(BPF_RET | BPF_K, action)); }

  // The code with its jumps resolved; empty if one is out of reach.
  std::vector<sock_filter> finish() && {
    for (std::size_t i = 0; i < code_.size(); ++i) {
      const auto offset = [&](int to, std::uint32_t limit, std::uint32_t* out) {
        if (to == kNext) return true;
        const int at = places_[static_cast<std::size_t>(to)];
        if (at <= static_cast<int>(i) || static_cast<std::uint32_t>(at) - i - 1 > limit) return false;
        *out = static_cast<std::uint32_t>(at) - static_cast<std::uint32_t>(i) - 1;
        return true;
      };
      sock_filter& f = code_[i];
      std::uint32_t yes = 0, no = 0;
      if (BPF_OP(f.code) == BPF_JA && BPF_CLASS(f.code) == BPF_JMP) {
        if (!offset(targets_[i].first, UINT32_MAX, &f.k)) return {};
        continue;
      }
      if (!offset(targets_[i].first, 255, &yes) || !offset(targets_[i].second, 255, &no)) return {};
      f.jt = static_cast<std::uint8_t>(yes);
      f.jf = static_cast<std::uint8_t>(no);
    }
    return std::move(code_);
  }

 private:
  void add(sock_filter f, int yes = kNext, int no = kNext) {
    code_.push_back(f);
    targets_.emplace_back(yes, no);
  }

  std::vector<sock_filter> code_;
  std::vector<std::pair<int, int>> targets_;
  std::vector<int> places_;
};

// Where the high or low half of an argument is.
std::size_t argumentWord(unsigned arg, bool high) {
  const std::size_t at = offsetof(seccomp_data, args) + 8 * arg;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return high ? at + 4 : at;
#else
  return high ? at : at + 4;
#endif
}

// A refusal when one bit of an argument is set.
bool oneBit(const Refusal& r) {
  if (r.when.size() != 1) return false;
  const Compare& c = r.when[0];
  return c.op == Op::maskedEqual && c.mask == c.value && std::has_single_bit(c.mask) &&
         (!c.low32 || c.mask <= UINT32_MAX);
}

// A test of one argument: on to yes when it holds, else to no. A 64-bit
// argument is tested a half at a time, the high half first.
void compare(Writer* w, const Compare& c, int yes, int no) {
  struct Half {
    std::size_t offset;
    std::uint32_t mask, value;
  };
  const std::size_t lowAt = argumentWord(c.arg, false), highAt = argumentWord(c.arg, true);
  std::vector<Half> halves;
  if (!c.low32)
    halves.push_back({highAt, static_cast<std::uint32_t>(c.mask >> 32), static_cast<std::uint32_t>(c.value >> 32)});
  halves.push_back({lowAt, static_cast<std::uint32_t>(c.mask), static_cast<std::uint32_t>(c.value)});
  // A half masked away entirely holds whatever the argument is.
  if (c.op == Op::maskedEqual) std::erase_if(halves, [](const Half& h) { return h.mask == 0 && h.value == 0; });
  if (halves.empty()) {
    w->go(yes);
    return;
  }
  for (std::size_t i = 0; i < halves.size(); ++i) {
    const Half& h = halves[i];
    const bool last = i + 1 == halves.size();
    w->load(h.offset);
    if (c.op == Op::maskedEqual && h.mask != UINT32_MAX) w->mask(h.mask);
    if (c.op == Op::notEqual)
      w->jump(BPF_JEQ, h.value, last ? no : Writer::kNext, yes);
    else
      w->jump(BPF_JEQ, h.value, last ? yes : Writer::kNext, no);
  }
}

// Jumps to where the number (in the accumulator) goes among these, sorted;
// on to otherwise when it is none of them.
void dispatch(Writer* w, std::span<const std::pair<std::uint32_t, int>> calls, int otherwise) {
  constexpr std::size_t kCompared = 4;  // at most, one after another
  if (calls.size() <= kCompared) {
    for (std::size_t i = 0; i < calls.size(); ++i)
      w->jump(BPF_JEQ, calls[i].first, calls[i].second, i + 1 == calls.size() ? otherwise : Writer::kNext);
    if (calls.empty()) w->go(otherwise);
    return;
  }
  const std::size_t half = calls.size() / 2;
  const int upper = w->label();
  w->jump(BPF_JGE, calls[half].first, upper, Writer::kNext);
  dispatch(w, calls.first(half), otherwise);
  w->place(upper);
  dispatch(w, calls.subspan(half), otherwise);
}

}  // namespace

// What no card program ever needs. Refused outright: tracing and reading
// other processes; mounts and namespaces; io_uring, whose requests open
// sockets past this filter; the kernel's keyring; userfaultfd and perf
// events (kernel attack surface); executing a file descriptor (an anonymous
// memory file holds any program Landlock never saw). clone3 gets ENOSYS, so
// the C library falls back to clone, whose flags this filter can see.
std::vector<Refusal> refusals(bool runPrograms, bool memoryFiles) {
  std::vector<Refusal> r;
  for (const Call call : std::initializer_list<Call>{
           {SANDBOX_CALL(ptrace)},         {SANDBOX_CALL(process_vm_readv)}, {SANDBOX_CALL(process_vm_writev)},
           {SANDBOX_CALL(mount)},          {SANDBOX_CALL(umount2)},          {SANDBOX_CALL(pivot_root)},
           {SANDBOX_CALL(move_mount)},     {SANDBOX_CALL(open_tree)},        {SANDBOX_CALL(fsopen)},
           {SANDBOX_CALL(fsconfig)},       {SANDBOX_CALL(fsmount)},          {SANDBOX_CALL(fspick)},
           {SANDBOX_CALL(mount_setattr)},  {SANDBOX_CALL(unshare)},          {SANDBOX_CALL(setns)},
           {SANDBOX_CALL(io_uring_setup)}, {SANDBOX_CALL(io_uring_enter)},   {SANDBOX_CALL(io_uring_register)},
           {SANDBOX_CALL(add_key)},        {SANDBOX_CALL(request_key)},      {SANDBOX_CALL(keyctl)},
           {SANDBOX_CALL(userfaultfd)},    {SANDBOX_CALL(perf_event_open)},  {SANDBOX_CALL(execveat)}}) {
    if (kLeakCheckNeedsPtrace && std::strcmp(call.name, "ptrace") == 0) continue;
    r.push_back({call.name, call.number});
  }
  if (!runPrograms) r.push_back({SANDBOX_CALL(execve)});
  r.push_back({SANDBOX_CALL(clone3), ENOSYS});
  // Sockets of the machine's own kind only: no network.
  const Compare notLocal{.arg = 0, .op = Op::notEqual, .value = AF_UNIX};
  r.push_back({SANDBOX_CALL(socket), EPERM, {notLocal}});
  r.push_back({SANDBOX_CALL(socketpair), EPERM, {notLocal}});
  // A memory file only when it can never be executed, but for the drawing
  // (whose programs may execute none: Landlock and execveat refuse it).
  if (!memoryFiles)
    r.push_back({SANDBOX_CALL(memfd_create),
                 EPERM,
                 {{.arg = 1, .op = Op::maskedEqual, .low32 = true, .mask = MFD_NOEXEC_SEAL, .value = 0}}});
  // Threads and children, never in a namespace of their own.
  for (const std::uint64_t flag : kNamespaceFlags)
    r.push_back({SANDBOX_CALL(clone), EPERM, {{.arg = 0, .op = Op::maskedEqual, .mask = flag, .value = flag}}});
  // Typing into the terminal the program was started from. The kernel reads
  // the request as an int: high bits set above it change nothing.
  for (const std::uint64_t request : {TIOCSTI, TIOCLINUX})
    r.push_back({SANDBOX_CALL(ioctl), EPERM, {{.arg = 1, .op = Op::equal, .low32 = true, .value = request}}});
  // Asking for the persona is allowed; changing it is not.
  r.push_back({SANDBOX_CALL(personality), EPERM, {{.arg = 0, .op = Op::notEqual, .value = 0xffffffffU}}});
  return r;
}

// The architecture first, then the call's number found by halving the sorted
// numbers: on loading a filter the kernel runs it for every number to learn
// which are always allowed, so a call's path, not the program's length, is
// what its loading costs. A call with conditions jumps to its own block of tests.
std::vector<sock_filter> program(bool runPrograms, bool memoryFiles) {
  if (kArch == 0) return {};
  const std::vector<Refusal> table = refusals(runPrograms, memoryFiles);
  Writer w;
  std::vector<std::pair<int, int>> errors;  // error, the label of its return
  const auto refuse = [&](int error) {
    for (const auto& [e, label] : errors)
      if (e == error) return label;
    errors.emplace_back(error, w.label());
    return errors.back().second;
  };
  w.load(offsetof(seccomp_data, arch));
  w.jump(BPF_JEQ, kArch, Writer::kNext, refuse(EPERM));
  w.load(offsetof(seccomp_data, nr));
  if (kAnotherNumberingFrom != 0) {
    // Refused too, but for -1: a tracer's way of skipping a call.
    const int ours = w.label();
    w.jump(BPF_JGE, kAnotherNumberingFrom, Writer::kNext, ours);
    w.jump(BPF_JEQ, UINT32_MAX, ours, refuse(EPERM));
    w.place(ours);
  }
  // Each call's number and where it goes: its error, or its block of tests.
  std::vector<std::pair<std::uint32_t, int>> calls;
  std::vector<std::pair<long, int>> blocks;
  for (const Refusal& row : table) {
    const auto nr = static_cast<std::uint32_t>(row.call);
    if (row.call < 0 || std::any_of(calls.begin(), calls.end(), [&](const auto& c) { return c.first == nr; })) continue;
    const auto rows = std::count_if(table.begin(), table.end(), [&](const Refusal& o) { return o.call == row.call; });
    if (rows == 1 && row.when.empty()) {
      calls.emplace_back(nr, refuse(row.error));
    } else {
      blocks.emplace_back(row.call, w.label());
      calls.emplace_back(nr, blocks.back().second);
    }
  }
  std::sort(calls.begin(), calls.end());
  const int allow = w.label();
  dispatch(&w, calls, allow);
  for (const auto& [call, label] : blocks) {
    w.place(label);
    std::vector<const Refusal*> rows;
    for (const Refusal& row : table)
      if (row.call == call) rows.push_back(&row);
    for (std::size_t i = 0; i < rows.size();) {
      const Refusal& row = *rows[i];
      if (row.when.empty()) {
        w.go(refuse(row.error));
        break;
      }
      // Rows that each refuse one bit of the same word: one test of them all.
      std::size_t end = i + 1;
      std::uint64_t bits = oneBit(row) ? row.when[0].mask : 0;
      while (bits && end < rows.size() && oneBit(*rows[end]) && rows[end]->when[0].arg == row.when[0].arg &&
             rows[end]->error == row.error && ((rows[end]->when[0].mask >> 32) == 0) == ((bits >> 32) == 0))
        bits |= rows[end++]->when[0].mask;
      const int next = end == rows.size() ? allow : w.label();
      if (bits) {
        w.load(argumentWord(row.when[0].arg, (bits >> 32) != 0));
        w.jump(BPF_JSET, static_cast<std::uint32_t>(bits >> 32 ? bits >> 32 : bits), refuse(row.error), next);
      } else {
        for (std::size_t c = 0; c < row.when.size(); ++c) {
          const bool last = c + 1 == row.when.size();
          const int holds = last ? refuse(row.error) : w.label();
          compare(&w, row.when[c], holds, next);
          if (!last) w.place(holds);
        }
      }
      if (next != allow) w.place(next);
      i = end;
    }
  }
  w.place(allow);
  w.ret(SECCOMP_RET_ALLOW);
  for (const auto& [error, label] : errors) {
    w.place(label);
    w.ret(SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA));
  }
  return std::move(w).finish();
}

bool available() {
  const unsigned action = SECCOMP_RET_ERRNO;
  return ::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0;
}

bool load(bool runPrograms, bool memoryFiles, std::string* problem) {
  std::vector<sock_filter> code = program(runPrograms, memoryFiles);
  if (code.empty()) {
    *problem = "seccomp: no filter for this architecture";
    return false;
  }
  const sock_fprog prog{static_cast<unsigned short>(code.size()), code.data()};
  const long rc = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &prog);
  if (rc == 0) return true;
  // TSYNC names the thread that could not take the filter.
  *problem = rc > 0 ? "seccomp: filter not loaded: thread " + std::to_string(rc) + " could not take it"
                    : std::string("seccomp: filter not loaded: ") + std::strerror(errno);
  return false;
}

}  // namespace sandbox::seccomp
