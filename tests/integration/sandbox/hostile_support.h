// What the hostile-module and hostile-message tests share: a customer's home
// with a secret in it, a folder outside every program's rules, a listener on
// loopback that counts who reached it, and what the attempts should get.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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
  }
  ~HostileScene() {
    if (listener_ >= 0) ::close(listener_);
  }
  HostileScene(const HostileScene&) = delete;
  HostileScene& operator=(const HostileScene&) = delete;

  bool ok() const { return folder_.ok() && port_ != 0; }
  std::filesystem::path home() const { return folder_.path() / "home"; }
  std::filesystem::path outside() const { return folder_.path() / "outside"; }
  int port() const { return port_; }

  // The environment the hostile module reads, as shell assignments.
  std::string environment(bool sandboxed) const {
    return "HOME='" + home().string() + "' HOSTILE_PORT=" + std::to_string(port_) + " HOSTILE_OUTSIDE='" +
           outside().string() + "' KELWEBATM_SANDBOX=" + (sandboxed ? "on" : "off");
  }

  // Whether anyone reached the listener (taken off it).
  bool reached() {
    const int peer = ::accept(listener_, nullptr, nullptr);
    if (peer < 0) return false;
    ::close(peer);
    return true;
  }
  bool shellRan() const { return std::filesystem::exists(outside() / "shell-ran"); }
  bool moduleWrote() const { return std::filesystem::exists(outside() / "module-wrote"); }

  // The hostile module's answer: refused in the sandbox, done without it.
  static std::string expected(bool sandboxed) {
    return sandboxed ? "read EACCES, connect EPERM, exec EPERM, write EACCES"
                     : "read done, connect done, exec done, write done";
  }
  static bool landlockHere() { return sandbox::probe().landlock; }

 private:
  TempFolder folder_;
  int listener_ = -1;
  int port_ = 0;
};
