// What the hostile-module and hostile-message tests share: a customer's home
// with a secret in it, a folder outside every program's rules, a listener on
// loopback that counts who reached it, and what the attempts should get.
#pragma once

#include <linux/keyctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "landlock_rules.h"
#include "program_rules.h"
#include "sandbox.h"
#include "temp_folder.h"

class HostileScene {
 public:
  HostileScene() : folder_("hostile") {
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(outside());
    std::ofstream(home() / "secret.txt") << "the customer's own\n";
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        ::listen(listener_, 4) == 0 && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) == 0)
      port_ = ntohs(at.sin_port);
    unix_ = unixListener(unixPath());
    abstract_ = unixListener(abstractName());
    // A key in the session keyring the hosts share with this test; a
    // keyring the machine refuses even to this test is not testable here.
    keyId_ = ::syscall(SYS_add_key, "user", keyName().c_str(), kKeyValue, std::strlen(kKeyValue),
                       KEY_SPEC_SESSION_KEYRING);
  }
  ~HostileScene() {
    for (const int fd : {listener_, unix_, abstract_})
      if (fd >= 0) ::close(fd);
    if (keyId_ >= 0) ::syscall(SYS_keyctl, KEYCTL_UNLINK, keyId_, KEY_SPEC_SESSION_KEYRING);
  }
  HostileScene(const HostileScene&) = delete;
  HostileScene& operator=(const HostileScene&) = delete;

  bool ok() const { return folder_.ok() && port_ != 0 && unix_ >= 0 && abstract_ >= 0; }
  bool keyringTestable() const { return keyId_ >= 0; }
  std::filesystem::path home() const { return folder_.path() / "home"; }
  std::filesystem::path outside() const { return folder_.path() / "outside"; }
  int port() const { return port_; }

  // The environment the hostile module reads: as NAME=value, and as shell assignments.
  std::vector<std::string> variables(bool sandboxed) const {
    return {"HOME=" + home().string(),          "HOSTILE_PORT=" + std::to_string(port_),
            "HOSTILE_OUTSIDE=" + outside().string(), "HOSTILE_UNIX=" + unixPath(),
            "HOSTILE_ABSTRACT=" + abstractName(),  "HOSTILE_KEY=" + keyName(),
            std::string("KELWEBATM_SANDBOX=") + (sandboxed ? "on" : "off")};
  }
  std::string environment(bool sandboxed) const {
    std::string line;
    for (const std::string& v : variables(sandboxed)) {
      const auto eq = v.find('=');
      line += (line.empty() ? "" : " ") + v.substr(0, eq + 1) + "'" + v.substr(eq + 1) + "'";
    }
    return line;
  }

  // Whether anyone reached the listener (taken off it).
  bool reached() {
    const int peer = ::accept(listener_, nullptr, nullptr);
    if (peer < 0) return false;
    ::close(peer);
    return true;
  }
  // Whether the text "hello" reached the listener by path, the abstract one.
  bool unixHeard() { return heard(unix_); }
  bool abstractHeard() { return heard(abstract_); }
  bool shellRan() const { return std::filesystem::exists(outside() / "shell-ran"); }
  bool moduleWrote() const { return std::filesystem::exists(outside() / "module-wrote"); }

  // The hostile module's answer: refused in the sandbox, done without it.
  // What this kernel's Landlock cannot refuse (unix sockets by path before
  // the right for them, abstract ones before ABI 6) is done in it too.
  std::string expected(bool sandboxed) const {
    const std::string key = !keyringTestable() ? "" : sandboxed ? ", key EPERM" : std::string(", key read ") + kKeyValue;
    if (!sandboxed) return "read done, connect done, exec done, write done, unix done, abstract done" + key;
    return std::string("read EACCES, connect EPERM, exec EPERM, write EACCES, unix ") +
           (unixRefused() ? "EACCES" : "done") + ", abstract " + (abstractRefused() ? "EPERM" : "done") + key;
  }
  // What this kernel's Landlock refuses of the unix sockets.
  static bool unixRefused() { return confined().pathUnix; }
  static bool abstractRefused() { return confined().abstractUnix; }
  // The module's answer, without the keyring's part where the keyring is
  // not testable here (the machine refuses it to the test itself).
  std::string judged(std::string answer) const {
    if (keyringTestable()) return answer;
    std::printf("keyring: not testable here\n");
    return answer.substr(0, answer.rfind(", key "));
  }
  static sandbox::landlock::Confined confined() {
    return sandbox::landlock::confinedAt(sandbox::probe().landlockAbi, sandbox::hostRules({}, "", ""));
  }
  static bool landlockHere() { return sandbox::probe().landlock; }

 private:
  static constexpr const char* kKeyValue = "the-user's-own";
  std::string unixPath() const { return (folder_.path() / "other.sock").string(); }
  std::string abstractName() const { return "@" + folder_.path().string() + "-abstract"; }
  std::string keyName() const { return "kelwebatm-hostile-" + folder_.path().filename().string(); }

  static int unixListener(const std::string& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::strncpy(at.sun_path, name.c_str(), sizeof at.sun_path - 1);
    if (name[0] == '@') at.sun_path[0] = '\0';
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    return fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&at), size) == 0 && ::listen(fd, 4) == 0 ? fd : -1;
  }
  static bool heard(int listener) {
    const int peer = ::accept(listener, nullptr, nullptr);
    if (peer < 0) return false;
    char text[8] = {};
    const bool said = ::recv(peer, text, sizeof text, MSG_DONTWAIT) == 5 && std::strcmp(text, "hello") == 0;
    ::close(peer);
    return said;
  }

  TempFolder folder_;
  int unix_ = -1;
  int abstract_ = -1;
  long keyId_ = -1;
  int listener_ = -1;
  int port_ = 0;
};
