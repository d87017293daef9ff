// The renderer's messages as the module reads them: the toolkit's renderer
// backend talks to this target (through renderer_relay, started as the
// renderer) and gets the input's bytes where the renderer would answer: to a
// measure request, in a window's modal loop and in the keypad dialog's.
//
// Input: three parts separated by zero bytes, one per answer; in each, '@'
// stands for the window's id and '#' for the awaited sequence number. After
// each part the target adds a line that ends the wait (the extents asked
// for, a press of the stop button, presses of every keypad button).
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DoInputDlg.h"
#include "fuzz_support.h"
#include "tk_backend.h"
#include "tk_modal.h"
#include "tk_protocol.h"
#include "tk_renderer_backend.h"
#include "tk_window.h"

namespace {

// What the renderer side answers to the next message of a kind.
struct Job {
  std::string trigger;  // "measure" or "show"
  std::string bytes;
  bool pressAll = false;  // press every button the window has, else the stop button
};

std::mutex g_lock;
std::condition_variable g_changed;
std::deque<Job> g_jobs;
int g_listen = -1;
constexpr int kStopButton = 2;

std::string substitute(const std::string& bytes, const std::string& window, const std::string& seq) {
  std::string out;
  for (char c : bytes) {
    if (c == '@')
      out += window;
    else if (c == '#')
      out += seq;
    else
      out += c;
  }
  return out;
}

// The renderer side: takes the module's socket from the relay, then reads
// every line the module sends and answers the jobs in turn.
void rendererSide() {
  const int conn = accept(g_listen, nullptr, nullptr);
  char byte;
  iovec iov{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  if (recvmsg(conn, &msg, 0) != 1) std::abort();
  int fd = -1;
  std::memcpy(&fd, CMSG_DATA(CMSG_FIRSTHDR(&msg)), sizeof fd);
  close(conn);
  fcntl(fd, F_SETFL, O_NONBLOCK);
  std::string in, out;
  std::map<std::string, int> controls;  // buttons and fields per window
  for (;;) {
    pollfd p{fd, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0};
    poll(&p, 1, -1);
    if (p.revents & POLLIN) {
      char buf[65536];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return;  // the module's end closed at exit
      in.append(buf, static_cast<std::size_t>(n));
      for (const auto& line : tk::protocol::takeLines(in)) {
        const auto m = tk::protocol::decode(line);
        if (m[0] == "add" && m.size() > 2) controls[m[1]] = std::max(controls[m[1]], tk::protocol::toInt(m[2]) + 1);
        if (m.size() < 2) continue;
        std::lock_guard<std::mutex> hold(g_lock);
        if (g_jobs.empty() || g_jobs.front().trigger != m[0]) continue;
        const Job job = g_jobs.front();
        g_jobs.pop_front();
        const std::string& w = m[1];
        const std::string seq = m.size() > 2 ? m[2] : "";
        out += substitute(job.bytes, w, seq) + "\n";
        if (job.trigger == "measure") {
          out += "extents " + w + " " + seq + "\n";
        } else if (job.pressAll) {
          for (int c = 0; c < controls[w]; ++c) out += "press " + w + " " + std::to_string(c) + "\n";
        } else {
          out += "press " + w + " " + std::to_string(kStopButton) + "\n";
        }
      }
    }
    if (!out.empty()) {
      const ssize_t n = write(fd, out.data(), out.size());
      if (n > 0) out.erase(0, static_cast<std::size_t>(n));
    }
  }
}

void expect(const Job& job) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_jobs.push_back(job);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string socketPath = fuzz::workDir() + "/relay";
  setenv("KELWEBATM_FUZZ_RELAY", socketPath.c_str(), 1);
  setenv("KELWEBATM_RENDERER", KELWEBATM_FUZZ_RELAY_PROGRAM, 1);
  // The keypad's images, found at once (not beside the module).
  setenv("KELWEBATM_RESOURCES", KELWEBATM_FUZZ_RESOURCES, 1);
  g_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  if (bind(g_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(g_listen, 1) != 0) std::abort();
  std::thread(rendererSide).detach();
  tk::useBackend(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string measured = in.upTo(0), modal = in.upTo(0), keypad = in.rest();
  {
    tk::Window window("fuzz", {100, 100, 300, 200});
    window.setTitle("fuzz");
    window.addLabelField({10, 150, 200, 20}, "label");
    window.addValueField({10, 120, 200, 20}, "value");
    tk::Button* stop = window.addButton({10, 10, 80, 30}, "stop");
    window.addButton({100, 10, 80, 30}, "other");
    stop->setAction([](tk::Button&) { tk::stopModal(); });
    std::string typed;
    window.setKeyDownHandler([&typed](tk::Window&, const tk::KeyEvent& key) { typed += key.characters; });
    window.showInFront();
    auto& backend = dynamic_cast<tk::RendererBackend&>(tk::currentBackend());
    expect({"measure", measured, false});
    backend.drawnTexts(window, 30);
    window.orderOut();
    expect({"show", modal, false});
    tk::runModalForWindow(window);
  }
  DoInputDlg keypad_dialog;
  expect({"show", keypad, true});
  keypad_dialog.runModal();
  return 0;
}
