// The bridge host's door: the browser's byte stream (a 32-bit length, then
// JSON; open, calls, reads, writes, queries and batches) through the host's
// frame reader and conversation, against the module loaded as the host
// loads it. Each input is one page's whole conversation.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_support.h"
#include "message_frames.h"
#include "page_instance.h"
#include "requests.h"

namespace {

bridge::PluginModule* g_module = nullptr;
int g_null = -1;

void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "bridge: %s: %s\n", what, text.c_str());
  std::abort();
}

// Every reply is one JSON object the browser can take.
void expectReply(const std::string& reply) {
  if (reply.size() > bridge::kMaxReplyBytes) fail("a reply too large", reply.substr(0, 200));
  const auto parsed = nlohmann::json::parse(reply, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) fail("a reply that is not a JSON object", reply);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useBankSettings();
  g_module = new bridge::PluginModule;
  std::string error;
  if (!g_module->load(KELWEBATM_FUZZ_MODULE, &error)) fail("cannot load the module", error);
  g_null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  if (size > static_cast<size_t>(fcntl(fds[1], F_GETPIPE_SZ))) {
    close(fds[0]);
    close(fds[1]);
    return 0;
  }
  if (size && write(fds[1], data, size) != static_cast<ssize_t>(size)) std::abort();
  close(fds[1]);
  bridge::FrameChannel channel(fds[0], g_null);
  {
    // The host's own origin check, reachable both ways: plain http is refused
    // at open, the rest reaches the module and its check.
    bridge::Conversation conversation(*g_module, [](const std::string& origin) { return origin.rfind("http:", 0) != 0; });
    for (;;) {
      bridge::Frame frame = channel.read(bridge::kMaxRequestBytes);
      if (frame.status == bridge::Frame::End || frame.status == bridge::Frame::Broken) break;
      const std::string reply = frame.status == bridge::Frame::TooLarge
                                    ? bridge::Conversation::tooLarge(frame.declared)
                                    : conversation.handle(frame.body);
      expectReply(reply);
      channel.write(reply);
    }
  }
  close(fds[0]);
  return 0;
}
