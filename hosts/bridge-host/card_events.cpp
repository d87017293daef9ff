/*
 * Passes the module's reader events on to the page as JSON messages for as long as a CardEvents
 * object lives.
 */
#include "card_events.h"

#include <nlohmann/json.hpp>

#include "requests.h"

namespace bridge {

std::string cardEventMessage(const KelwebatmReaderEvent& event) {
  nlohmann::json told = {{"name", event.event ? event.event : ""}, {"reader", event.reader ? event.reader : ""}};
  // The list is added only when the event brings one; null texts become empty strings, as a string
  // cannot be built from a null pointer.
  if (event.readers) {
    nlohmann::json readers = nlohmann::json::array();
    for (uint32_t i = 0; i < event.readerCount; ++i) readers.push_back(event.readers[i] ? event.readers[i] : "");
    told["readers"] = std::move(readers);
  }
  return toText({{"event", std::move(told)}});
}

CardEvents::CardEvents(const PluginModule& module, FrameChannel& channel) : channel_(channel) {
  if (!module.watchReaders()) return;
  stop_ = module.stopWatchingReaders();
  // Started last, since tell may run from here on and needs channel_.
  watch_ = module.watchReaders()(&CardEvents::tell, this);
}

CardEvents::~CardEvents() {
  // Without a started watch, stop_ may be null as well.
  if (watch_) stop_(watch_);
}

void CardEvents::tell(void* self, const KelwebatmReaderEvent* event) {
  auto* events = static_cast<CardEvents*>(self);
  // A browser that has gone reads nothing more; the main loop sees that too.
  (void)events->channel_.write(cardEventMessage(*event));
}

}  // namespace bridge
