/*
 * Reads /proc to tell who else is connected to a local TCP port, and puts it in one line of text.
 * describePeers parses the socket table, keeps the rows whose remote end is the port, and has
 * ownerOf match each socket's inode to a process descriptor. Nothing is kept between calls, and
 * the processes are looked up after the table was read, so the result is a snapshot.
 */
#include "port_holders.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace vcard {

namespace {

// Reads to the end of the stream without asking for a size, since /proc files report none. A file
// that cannot be opened gives an empty string.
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
      // readlink adds no terminator, so the string is built from the returned length. Entries that
      // are not links, such as "." and "..", fail here and are skipped.
      ssize_t n = readlink((fdDir + "/" + f->d_name).c_str(), target, sizeof target - 1);
      if (n <= 0 || std::string(target, static_cast<size_t>(n)) != wanted) continue;
      std::string cmd = fileText("/proc/" + pid + "/cmdline");
      // The kernel separates the arguments in cmdline with NUL bytes.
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
    // The inode is the tenth word of a row. The heading drops out here because its tenth word is
    // not a number.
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
    // With both ends on this machine a connection has two rows; this keeps the client's row, whose
    // remote port is the one asked about.
    if (client.remotePort != port || client.localPort == own || client.localPort == port) continue;
    bool taken = false;
    // The matching server row has the two ports swapped; its inode stays 0 until the listener
    // accepts.
    for (const TcpEntry& server : table)
      if (server.localPort == port && server.remotePort == client.localPort) taken = server.inode != 0;
    std::string who = client.inode != 0 ? ownerOf(client.inode) : "";
    if (who.empty()) who = "no process (closed, from port " + std::to_string(client.localPort) + ")";
    out += std::string(out.empty() ? "" : "; ") + (taken ? "in the reader: " : "waiting before us: ") + who;
  }
  return out.empty() ? "no other connection" : out;
}

}  // namespace vcard
