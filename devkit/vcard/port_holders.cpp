#include "port_holders.h"

#include <dirent.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace vcard {

namespace {

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// "0100007F:8C7B" -> 0x8C7B; false when it is not an address:port pair.
bool portOf(const std::string& field, uint16_t* port) {
  size_t colon = field.find(':');
  if (colon == std::string::npos || colon + 1 >= field.size()) return false;
  unsigned long value = 0;
  std::istringstream in(field.substr(colon + 1));
  if (!(in >> std::hex >> value) || value > 0xFFFF) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// The process with a descriptor on the socket, as "pid N (command line)".
std::string ownerOf(unsigned long inode) {
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  DIR* proc = opendir("/proc");
  if (!proc) return "";
  std::string found;
  while (dirent* e = readdir(proc)) {
    const std::string pid = e->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string fdDir = "/proc/" + pid + "/fd";
    DIR* fds = opendir(fdDir.c_str());
    if (!fds) continue;  // another user's process
    while (dirent* f = readdir(fds)) {
      char target[64];
      ssize_t n = readlink((fdDir + "/" + f->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0 || std::string(target, static_cast<size_t>(n)) != wanted) continue;
      std::string cmd = fileText("/proc/" + pid + "/cmdline");
      for (char& c : cmd)
        if (c == '\0') c = ' ';
      while (!cmd.empty() && cmd.back() == ' ') cmd.pop_back();
      if (cmd.size() > 120) cmd = cmd.substr(0, 117) + "...";
      found = "pid " + pid + " (" + cmd + ")";
      break;
    }
    closedir(fds);
    if (!found.empty()) break;
  }
  closedir(proc);
  return found;
}

}  // namespace

std::vector<TcpEntry> parseTcpTable(const std::string& text) {
  std::vector<TcpEntry> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    TcpEntry e;
    if (!(in >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> e.inode))
      continue;
    if (slot.empty() || slot.back() != ':' || !portOf(local, &e.localPort) || !portOf(remote, &e.remotePort)) continue;
    std::istringstream st(state);
    if (!(st >> std::hex >> e.state)) continue;
    entries.push_back(e);
  }
  return entries;
}

std::string describePeers(uint16_t port, uint16_t own) {
  const std::vector<TcpEntry> table = parseTcpTable(fileText("/proc/net/tcp"));
  std::string out;
  for (const TcpEntry& client : table) {
    if (client.remotePort != port || client.localPort == own || client.localPort == port) continue;
    bool taken = false;
    for (const TcpEntry& server : table)
      if (server.localPort == port && server.remotePort == client.localPort) taken = server.inode != 0;
    std::string who = client.inode != 0 ? ownerOf(client.inode) : "";
    if (who.empty()) who = "no process (closed, from port " + std::to_string(client.localPort) + ")";
    out += std::string(out.empty() ? "" : "; ") + (taken ? "in the reader: " : "waiting before us: ") + who;
  }
  return out.empty() ? "no other connection" : out;
}

namespace {

// One unix socket of the kernel's table: its inode, state, bound file, peer
// and, for a listener, the clients in its queue.
constexpr int kListening = 10;  // the kernel's TCP_LISTEN, also for unix sockets

struct UnixEntry {
  unsigned long inode = 0;
  int state = 0;
  bool bound = false;
  unsigned long fileInode = 0;
  unsigned long peer = 0;
  std::vector<unsigned long> queued;
};

std::vector<UnixEntry> unixTable() {
  std::vector<UnixEntry> out;
  const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return out;
  struct {
    nlmsghdr head;
    unix_diag_req req;
  } ask{};
  ask.head.nlmsg_len = sizeof ask;
  ask.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.head.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.req.sdiag_family = AF_UNIX;
  ask.req.udiag_states = ~0u;
  ask.req.udiag_show = UDIAG_SHOW_VFS | UDIAG_SHOW_PEER | UDIAG_SHOW_ICONS;
  if (send(fd, &ask, sizeof ask, 0) != static_cast<ssize_t>(sizeof ask)) {
    close(fd);
    return out;
  }
  alignas(nlmsghdr) char buf[32768];
  for (bool done = false; !done;) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    size_t left = static_cast<size_t>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
        done = true;
        break;
      }
      if (h->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) continue;
      const auto* m = static_cast<const unix_diag_msg*>(NLMSG_DATA(h));
      UnixEntry e;
      e.inode = m->udiag_ino;
      e.state = m->udiag_state;
      int attrLeft = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof *m));
      for (auto* a = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(m) + 1); RTA_OK(a, attrLeft);
           a = RTA_NEXT(a, attrLeft)) {
        const size_t len = RTA_PAYLOAD(a);
        if (a->rta_type == UNIX_DIAG_VFS && len >= sizeof(unix_diag_vfs)) {
          unix_diag_vfs vfs;
          std::memcpy(&vfs, RTA_DATA(a), sizeof vfs);
          e.bound = true;
          e.fileInode = vfs.udiag_vfs_ino;
        } else if (a->rta_type == UNIX_DIAG_PEER && len >= sizeof(uint32_t)) {
          uint32_t peer;
          std::memcpy(&peer, RTA_DATA(a), sizeof peer);
          e.peer = peer;
        } else if (a->rta_type == UNIX_DIAG_ICONS) {
          for (size_t i = 0; i + sizeof(uint32_t) <= len; i += sizeof(uint32_t)) {
            uint32_t q;
            std::memcpy(&q, static_cast<const char*>(RTA_DATA(a)) + i, sizeof q);
            e.queued.push_back(q);
          }
        }
      }
      out.push_back(std::move(e));
    }
  }
  close(fd);
  return out;
}

}  // namespace

std::string describeSocketPeers(const std::string& path, unsigned long own) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return "no socket file";
  std::string out;
  auto add = [&](const char* where, unsigned long client) {
    if (client == 0 || client == own) return;
    std::string who = ownerOf(client);
    if (who.empty()) who = "no process we can see (socket " + std::to_string(client) + ")";
    out += std::string(out.empty() ? "" : "; ") + where + who;
  };
  for (const UnixEntry& e : unixTable()) {
    // The inode alone: on a layered file system the kernel names the device
    // of the layer beneath, stat() the layered one's.
    if (!e.bound || e.fileInode != file.st_ino) continue;
    if (e.state == kListening) {
      for (unsigned long q : e.queued) add("waiting before us: ", q);
    } else {
      add("in the reader: ", e.peer);
    }
  }
  return out.empty() ? "no other connection" : out;
}

}  // namespace vcard
