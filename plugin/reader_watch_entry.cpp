// The module's entry to the readers' watch of card access, for its hosts.
#include "reader_watch_entry.h"

#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "card_reader_watch.h"

struct KelwebatmReaderWatch {
  std::unique_ptr<pcsc::ReaderWatch> watch;
};

namespace {

const char* eventName(pcsc::ReaderEvent::Kind kind) {
  switch (kind) {
    case pcsc::ReaderEvent::Kind::CardInserted: return "cardinserted";
    case pcsc::ReaderEvent::Kind::CardRemoved: return "cardremoved";
    // Leaves the switch for the return below, so a value outside the enumerators is also told as
    // "readerschanged".
    case pcsc::ReaderEvent::Kind::ReadersChanged: break;
  }
  return "readerschanged";
}

}  // namespace

extern "C" KelwebatmReaderWatch* KelWebAtmWatchReaders(KelwebatmReaderTell tell, void* user) {
  if (!tell) return nullptr;
  // A failed thread start or allocation becomes nullptr, since a C host cannot catch exceptions.
  try {
    auto w = std::make_unique<KelwebatmReaderWatch>();
    w->watch = std::make_unique<pcsc::ReaderWatch>([tell, user](const pcsc::ReaderEvent& e) {
      // These pointers borrow the strings in e, and the event borrows this vector, so tell must
      // copy whatever it keeps.
      std::vector<const char*> readers;
      for (const auto& r : e.readers) readers.push_back(r.c_str());
      const KelwebatmReaderEvent event{eventName(e.kind), e.reader.c_str(), static_cast<uint32_t>(readers.size()),
                                       readers.data()};
      tell(user, &event);
    });
    // Ownership passes to the host, which ends it through KelWebAtmStopWatchingReaders.
    return w.release();
  } catch (const std::system_error&) {
    return nullptr;  // no thread to watch with
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Destroys the ReaderWatch along with its handle; nullptr, as from a failed start, does nothing.
extern "C" void KelWebAtmStopWatchingReaders(KelwebatmReaderWatch* watch) { delete watch; }
