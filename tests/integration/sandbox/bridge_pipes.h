// The bridge host spoken to over its pipes as the browser does (a 32-bit
// length, then JSON), run as the hosts' user. What it tells unasked (card
// events, heartbeats) is set aside, so that each question gets its answer.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hostile_support.h"

class BridgeHost {
 public:
  // environment: NAME=value in place of this process's; terminal: given to
  // the host as descriptor 3 and as its controlling terminal (in a session
  // of its own); "" for none.
  BridgeHost(const std::vector<std::string>& program, const std::vector<std::string>& environment,
             const std::string& terminal = "") {
    int toHost[2], fromHost[2];
    if (::pipe2(toHost, O_CLOEXEC) != 0 || ::pipe2(fromHost, O_CLOEXEC) != 0) return;
    std::vector<std::string> env = environmentWith(environment);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = HostileScene::asUser();
    args.insert(args.end(), program.begin(), program.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toHost[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromHost[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (!terminal.empty()) {
      posix_spawn_file_actions_addopen(&actions, 3, terminal.c_str(), O_RDWR, 0);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    }
    if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toHost[0]);
    ::close(fromHost[1]);
    in_ = toHost[1];
    out_ = fromHost[0];
  }
  ~BridgeHost() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  BridgeHost(const BridgeHost&) = delete;
  BridgeHost& operator=(const BridgeHost&) = delete;

  nlohmann::json ask(const nlohmann::json& request) {
    const std::string body = request.dump();
    const uint32_t n = static_cast<uint32_t>(body.size());
    if (!writeAll(&n, sizeof n) || !writeAll(body.data(), body.size())) return nullptr;
    for (;;) {
      uint32_t length = 0;
      if (!readAll(&length, sizeof length)) return nullptr;
      std::string reply(length, '\0');
      if (!readAll(reply.data(), length)) return nullptr;
      nlohmann::json answer = nlohmann::json::parse(reply, nullptr, false);
      if (answer.is_object() && (answer.contains("event") || answer.contains("alive"))) {
        told_.push_back(answer);
        continue;
      }
      return answer;
    }
  }
  // What the host told unasked, in order.
  const std::vector<nlohmann::json>& told() const { return told_; }
  // Closes the page's pipe; the host's exit status.
  int end() {
    ::close(in_);
    in_ = -1;
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  bool writeAll(const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      const ssize_t w = ::write(in_, p, n);
      if (w <= 0) return false;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  bool readAll(void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
      const ssize_t r = ::read(out_, p, n);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::vector<nlohmann::json> told_;
};
