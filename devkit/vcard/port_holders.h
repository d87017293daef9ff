// Who else is connected to a TCP port on this machine, read from /proc: when
// a reader does not take our card, the message names the card it serves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vcard {

// One line of /proc/net/tcp: ports, state (1 = established) and the socket's
// inode (0 while the connection waits in a listener's queue, unaccepted).
struct TcpEntry {
  uint16_t localPort = 0;
  uint16_t remotePort = 0;
  int state = 0;
  unsigned long inode = 0;
};

// The table's lines; the heading and lines it cannot read are skipped.
std::vector<TcpEntry> parseTcpTable(const std::string& text);

// The other clients of PORT (the one on local port OWN left out): whether the
// listener took each, and the process (pid and command line) behind it.
// "no other connection" when there is none.
std::string describePeers(uint16_t port, uint16_t own);

}  // namespace vcard
