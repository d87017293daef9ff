// The bridge benchmark's floor: a native-messaging host that does nothing.
// It answers the browser's "open" as the card host does and every request
// with its id and a null value, on the same frames, so that a round trip to
// it is the browser's and the extension's share alone.
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "message_frames.h"

int main() {
  bridge::FrameChannel channel(STDIN_FILENO, STDOUT_FILENO);
  for (;;) {
    const bridge::Frame frame = channel.read(bridge::kMaxRequestBytes);
    if (frame.status == bridge::Frame::End || frame.status == bridge::Frame::Broken) return 0;
    if (frame.status != bridge::Frame::Message) continue;
    const nlohmann::json request = nlohmann::json::parse(frame.body, nullptr, false);
    nlohmann::json reply;
    if (request.is_object() && request.contains("open"))
      reply = {{"ready", {{"protocol", 1}}}};
    else
      reply = {{"id", request.is_object() && request.contains("id") ? request["id"] : nlohmann::json()}, {"value", nullptr}};
    if (!channel.write(reply.dump())) return 0;
  }
}
