// The filter's program, written here, against the one the reference library
// builds from the same table: both run through a small classic BPF
// interpreter on every call number with the arguments that matter, and must
// give the same action (and errno) each time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/memfd.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

#include "seccomp_filter.h"

namespace {

using sandbox::seccomp::Compare;

#if defined(__x86_64__)
constexpr std::uint32_t kNative = AUDIT_ARCH_X86_64, kAnother = AUDIT_ARCH_I386;
#elif defined(__aarch64__)
constexpr std::uint32_t kNative = AUDIT_ARCH_AARCH64, kAnother = AUDIT_ARCH_ARM;
#else
constexpr std::uint32_t kNative = 0, kAnother = 0;  // no filter of its own on this architecture
#endif

// The action of a program on one call; none when the program is faulty
// (an instruction the kernel would refuse, a read or jump out of bounds).
std::optional<std::uint32_t> run(const std::vector<sock_filter>& code, const seccomp_data& call) {
  std::uint32_t a = 0, x = 0, mem[BPF_MEMWORDS] = {};
  for (std::size_t pc = 0; pc < code.size(); ++pc) {
    const sock_filter& f = code[pc];
    const std::uint32_t operand = BPF_SRC(f.code) == BPF_X ? x : f.k;
    switch (BPF_CLASS(f.code)) {
      case BPF_LD:
        if (f.code == (BPF_LD | BPF_W | BPF_ABS) && f.k % 4 == 0 && f.k < sizeof call)
          std::memcpy(&a, reinterpret_cast<const char*>(&call) + f.k, 4);
        else if (f.code == (BPF_LD | BPF_IMM))
          a = f.k;
        else if (f.code == (BPF_LD | BPF_MEM) && f.k < BPF_MEMWORDS)
          a = mem[f.k];
        else
          return std::nullopt;
        break;
      case BPF_LDX:
        if (f.code == (BPF_LDX | BPF_IMM))
          x = f.k;
        else if (f.code == (BPF_LDX | BPF_MEM) && f.k < BPF_MEMWORDS)
          x = mem[f.k];
        else
          return std::nullopt;
        break;
      case BPF_ST:
      case BPF_STX:
        if (f.k >= BPF_MEMWORDS) return std::nullopt;
        mem[f.k] = BPF_CLASS(f.code) == BPF_ST ? a : x;
        break;
      case BPF_ALU:
        switch (BPF_OP(f.code)) {
          case BPF_ADD: a += operand; break;
          case BPF_SUB: a -= operand; break;
          case BPF_AND: a &= operand; break;
          case BPF_OR: a |= operand; break;
          case BPF_XOR: a ^= operand; break;
          case BPF_LSH: a = operand < 32 ? a << operand : 0; break;
          case BPF_RSH: a = operand < 32 ? a >> operand : 0; break;
          case BPF_NEG: a = -a; break;
          default: return std::nullopt;
        }
        break;
      case BPF_JMP: {
        std::size_t skip = 0;
        switch (BPF_OP(f.code)) {
          case BPF_JA: skip = f.k; break;
          case BPF_JEQ: skip = a == operand ? f.jt : f.jf; break;
          case BPF_JGT: skip = a > operand ? f.jt : f.jf; break;
          case BPF_JGE: skip = a >= operand ? f.jt : f.jf; break;
          case BPF_JSET: skip = (a & operand) != 0 ? f.jt : f.jf; break;
          default: return std::nullopt;
        }
        if (skip >= code.size() - pc - 1) return std::nullopt;
        pc += skip;
        break;
      }
      case BPF_RET: return BPF_RVAL(f.code) == BPF_A ? a : f.k;
      case BPF_MISC:
        if (BPF_MISCOP(f.code) == BPF_TAX)
          x = a;
        else
          a = x;
        break;
      default: return std::nullopt;
    }
  }
  return std::nullopt;  // fell off the end
}

// A test as the library takes it. Its 32-bit compares are 64-bit ones on
// the truncated datum, so an EQ still wants a zero high half, which the
// kernel ignores for an int argument: the low half alone is a MASKED_EQ
// with the whole low mask.
scmp_arg_cmp asLibrary(const Compare& c) {
  const auto cmp = [&](scmp_compare op, std::uint64_t a, std::uint64_t b = 0) { return scmp_arg_cmp{c.arg, op, a, b}; };
  if (!c.low32) {
    if (c.op == Compare::Op::equal) return cmp(SCMP_CMP_EQ, c.value);
    if (c.op == Compare::Op::notEqual) return cmp(SCMP_CMP_NE, c.value);
    return cmp(SCMP_CMP_MASKED_EQ, c.mask, c.value);
  }
  if (c.op == Compare::Op::maskedEqual) return cmp(SCMP_CMP_MASKED_EQ, c.mask & UINT32_MAX, c.value & UINT32_MAX);
  if (c.op == Compare::Op::equal) return cmp(SCMP_CMP_MASKED_EQ, UINT32_MAX, c.value & UINT32_MAX);
  ADD_FAILURE() << "no one-rule form in the library for a 32-bit inequality";
  return cmp(SCMP_CMP_NE, c.value);
}

// The reference library's program for the same rows, its calls found by name.
std::vector<sock_filter> reference(bool runPrograms, bool memoryFiles) {
  scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_ALLOW);
  EXPECT_NE(ctx, nullptr);
  if (!ctx) return {};
  EXPECT_EQ(seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(EPERM)), 0);
  for (const sandbox::seccomp::Refusal& row : sandbox::seccomp::refusals(runPrograms, memoryFiles)) {
    const int nr = seccomp_syscall_resolve_name(row.name);
    EXPECT_EQ(nr == __NR_SCMP_ERROR ? -1 : nr, row.call) << row.name;
    if (nr == __NR_SCMP_ERROR) continue;
    std::vector<scmp_arg_cmp> when;
    for (const Compare& c : row.when) when.push_back(asLibrary(c));
    EXPECT_EQ(seccomp_rule_add_array(ctx, SCMP_ACT_ERRNO(static_cast<std::uint32_t>(row.error)), nr,
                                     static_cast<unsigned>(when.size()), when.data()),
              0)
        << row.name;
  }
  // A program of a few hundred bytes: the pipe holds it whole.
  std::vector<sock_filter> code(4096);
  int p[2];
  if (::pipe2(p, O_CLOEXEC) == 0) {
    if (seccomp_export_bpf(ctx, p[1]) == 0) {
      const ssize_t size = ::read(p[0], code.data(), code.size() * sizeof(sock_filter));
      code.resize(size > 0 ? static_cast<std::size_t>(size) / sizeof(sock_filter) : 0);
    } else {
      code.clear();
    }
    ::close(p[0]);
    ::close(p[1]);
  } else {
    code.clear();
  }
  seccomp_release(ctx);
  EXPECT_FALSE(code.empty()) << "the library exported no program";
  return code;
}

TEST(SeccompProgram, SaysWhatTheReferenceLibrarySays) {
  if (kNative == 0) GTEST_SKIP() << "no filter of its own on this architecture";
  std::vector<std::uint32_t> numbers;
  for (std::uint32_t nr = 0; nr <= 460; ++nr) numbers.push_back(nr);
  // Another numbering under this architecture (x32's on x86_64), and -1, a tracer's skipped call.
  for (const std::uint32_t nr : {0x40000000U, 0x40000029U, 0x40000038U, 0x40000065U, 0x400001b3U, 0x3fffffffU,
                                 0x7fffffffU, 0xfffffffeU, 0xffffffffU})
    numbers.push_back(nr);
  const std::uint64_t high = 1ULL << 32;
  const std::uint64_t values[] = {0,
                                  CLONE_NEWNS,
                                  CLONE_NEWUTS,
                                  CLONE_NEWIPC,
                                  CLONE_NEWUSER,
                                  CLONE_NEWPID,
                                  CLONE_NEWNET,
                                  CLONE_NEWCGROUP,
                                  CLONE_NEWUSER | CLONE_NEWNET | high,
                                  CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD,
                                  AF_UNIX,
                                  AF_INET,
                                  AF_UNIX | high,
                                  MFD_CLOEXEC,
                                  0x0008U /* MFD_NOEXEC_SEAL */,
                                  0x0008U | MFD_CLOEXEC | high,
                                  MFD_CLOEXEC | high,
                                  TIOCSTI,
                                  TIOCLINUX,
                                  TIOCSTI | high,
                                  TIOCGWINSZ,
                                  0xffffffffU,
                                  0x1ffffffffULL,
                                  ~0ULL};
  for (const bool runPrograms : {true, false})
    for (const bool memoryFiles : {true, false}) {
      const std::vector<sock_filter> ours = sandbox::seccomp::program(runPrograms, memoryFiles),
                                     theirs = reference(runPrograms, memoryFiles);
      std::cout << "runPrograms " << runPrograms << ", memoryFiles " << memoryFiles << ": " << ours.size()
                << " instructions here, " << theirs.size() << " from the library\n";
      ASSERT_FALSE(ours.empty());
      EXPECT_LE(ours.size(), theirs.size());
      int disagreements = 0;
      for (const std::uint32_t arch : {kNative, kAnother})
        for (const std::uint32_t nr : numbers)
          for (const std::uint64_t a0 : values)
            for (const std::uint64_t a1 : values) {
              seccomp_data call{};
              call.nr = static_cast<int>(nr);
              call.arch = arch;
              call.args[0] = a0;
              call.args[1] = a1;
              const auto here = run(ours, call), there = run(theirs, call);
              if (here && there && *here == *there) continue;
              ASSERT_TRUE(here && there) << "a faulty program";
              ADD_FAILURE() << "runPrograms " << runPrograms << ", memoryFiles " << memoryFiles << ": arch " << std::hex
                            << arch << ", nr " << nr << ", args " << a0 << ", " << a1 << ": 0x" << *here << " here, 0x"
                            << *there << " from the library";
              if (++disagreements == 10) return;
            }
    }
}

}  // namespace
