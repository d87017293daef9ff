// The page's card events: while a page is open, the module's readers' watch
// tells the host of every card that goes in or out and every reader that
// comes or goes, and the host tells the page, unasked, between its answers:
//
//   {"event": {"name": "cardinserted", "reader": "Virtual PCD 00 00"}}
//   {"event": {"name": "cardremoved", "reader": "Virtual PCD 00 00"}}
//   {"event": {"name": "readerschanged", "reader": "Pad Reader", "readers": ["Virtual PCD 00 00", ...]}}
//
// Only an allowed page is open, so a refused one is told nothing.
#pragma once

#include "message_frames.h"
#include "page_instance.h"

namespace bridge {

// A reader event as the page gets it.
std::string cardEventMessage(const KelwebatmReaderEvent& event);

class CardEvents {
 public:
  // Starts the module's watch; nothing happens for a module without one.
  CardEvents(const PluginModule& module, FrameChannel& channel);
  CardEvents(const CardEvents&) = delete;
  CardEvents& operator=(const CardEvents&) = delete;
  // Stops the watch: nothing is told after.
  ~CardEvents();

 private:
  static void tell(void* self, const KelwebatmReaderEvent* event);

  FrameChannel& channel_;
  KelWebAtmStopWatchingReadersFn stop_ = nullptr;
  KelwebatmReaderWatch* watch_ = nullptr;
};

}  // namespace bridge
