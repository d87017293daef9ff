// The card's side of the vpcd link against a stand-in for the driver on a
// loopback port of the kernel's choosing: the card is in only once the
// driver talks to it, and a reader that does not take it is named, with who
// holds it.
#include "vpcd_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "port_holders.h"

namespace vcard {
namespace {

using namespace std::chrono_literals;

// A listening socket on 127.0.0.1; backlog 0 as vpcd's: one connection waits.
struct Listener {
  int fd = -1;
  uint16_t port = 0;
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 0) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      ADD_FAILURE() << "no loopback listener";
    port = ntohs(a.sin_port);
  }
  ~Listener() { close(fd); }
};

int connectTo(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << "connect " << port;
  return fd;
}

TEST(VpcdLink, TheCardIsInOnlyOnceTheDriverAsksForIt) {
  Listener reader;
  std::atomic<bool> asked{false};
  std::string atr;
  std::thread driver([&] {
    int c = accept(reader.fd, nullptr, nullptr);
    std::this_thread::sleep_for(100ms);  // busy with something else first
    asked = true;
    const unsigned char getAtr[] = {0x00, 0x01, 0x04};
    ASSERT_EQ(send(c, getAtr, sizeof getAtr, MSG_NOSIGNAL), 3);
    unsigned char reply[64];
    ssize_t n = recv(c, reply, sizeof reply, 0);
    for (ssize_t i = 2; i < n; ++i) atr += std::to_string(reply[i]) + " ";
    close(c);
  });
  VirtualCard card(blankProfile());
  VpcdLink link(card, reader.port, "127.0.0.1", 3000ms);
  std::string error;
  EXPECT_TRUE(link.insert(&error)) << error;
  EXPECT_TRUE(asked);
  driver.join();
  EXPECT_EQ(atr, "59 128 1 129 ");  // 3B 80 01 81
}

// What the reader does with the earlier card and with ours; what the
// failure must say.
struct Refusal {
  const char* name;
  std::function<std::thread(Listener&, std::vector<int>& held)> reader;
  const char* says;
  bool namesUs;  // the earlier card is this test's own socket
};

TEST(VpcdLink, AReaderThatDoesNotTakeTheCardFailsSayingWhoHoldsIt) {
  const Refusal cases[] = {
      {"an earlier card in the reader",
       [](Listener& l, std::vector<int>& held) {
         held.push_back(connectTo(l.port));
         held.push_back(accept(l.fd, nullptr, nullptr));
         return std::thread();
       },
       "has not asked for the card in 300 ms; in the reader: pid ", true},
      {"the reader's queue full",
       [](Listener& l, std::vector<int>& held) {
         held.push_back(connectTo(l.port));
         return std::thread();
       },
       "was not taken in 300 ms (the reader's queue is full); waiting before us: pid ", true},
      {"closed at once",
       [](Listener& l, std::vector<int>&) { return std::thread([fd = l.fd] { close(accept(fd, nullptr, nullptr)); }); },
       "the reader closed the connection before asking for the card", false},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    Listener reader;
    std::vector<int> held;
    std::thread driver = c.reader(reader, held);
    VirtualCard card(blankProfile());
    VpcdLink link(card, reader.port, "127.0.0.1", 300ms);
    std::string error;
    EXPECT_FALSE(link.insert(&error));
    EXPECT_FALSE(link.inserted());
    EXPECT_FALSE(link.refused());
    EXPECT_NE(error.find("127.0.0.1:" + std::to_string(reader.port)), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    if (c.namesUs) {
      EXPECT_NE(error.find("pid " + std::to_string(getpid()) + " ("), std::string::npos) << error;
    }
    if (driver.joinable()) driver.join();
    for (int fd : held) close(fd);
  }
}

TEST(VpcdLink, NothingListeningIsRefused) {
  uint16_t port;
  {
    Listener gone;
    port = gone.port;
  }
  VirtualCard card(blankProfile());
  VpcdLink link(card, port, "127.0.0.1", 300ms);
  std::string error;
  EXPECT_FALSE(link.insert(&error));
  EXPECT_TRUE(link.refused());
  EXPECT_NE(error.find("Connection refused"), std::string::npos) << error;
}

TEST(TcpTable, ReadsPortsStatesAndInodes) {
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 00000000:8C7B 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 4321 1 0 100 0 0\n"
      "   1: 0100007F:8C7B 0100007F:D8E6 08 00000000:00000001 00:00000000 00000000     0        0 0 1 0 20 4 0\n"
      "   2: 0100007F:D8E6 0100007F:8C7B 01 00000000:00000000 00:00000000 00000000     0        0 9876 1 0 20\n"
      "   3: garbage\n"
      "\n";
  const std::vector<TcpEntry> got = parseTcpTable(table);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].localPort, 35963);
  EXPECT_EQ(got[0].state, 0x0A);
  EXPECT_EQ(got[0].inode, 4321u);
  EXPECT_EQ(got[1].remotePort, 0xD8E6);
  EXPECT_EQ(got[1].inode, 0u);
  EXPECT_EQ(got[2].localPort, 0xD8E6);
  EXPECT_EQ(got[2].state, 1);
}

}  // namespace
}  // namespace vcard
