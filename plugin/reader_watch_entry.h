/* Card and reader events for a host that loads the module, so that its page
 * need not poll. The module watches the readers from a PC/SC context and a
 * thread of its own, beside the page's calls and never in their way:
 *
 *   struct KelwebatmReaderWatch* w = KelWebAtmWatchReaders(tell, user);
 *   ...
 *   KelWebAtmStopWatchingReaders(w);   // once it returns, tell runs no more
 *
 * tell runs on the watch's thread, one event at a time: "cardinserted" and
 * "cardremoved" name the reader; "readerschanged" names the reader that came
 * or went and lists the readers attached now. Nothing is told of the readers
 * as they are when the watch starts. The texts last for the call only.
 * Plain C: this header is the whole contract, nothing to link. */
#ifndef KELWEBATM_READER_WATCH_ENTRY_H
#define KELWEBATM_READER_WATCH_ENTRY_H

#include <stdint.h>

struct KelwebatmReaderEvent {
  const char* event;  /* "cardinserted", "cardremoved" or "readerschanged" */
  const char* reader;
  uint32_t readerCount; /* readerschanged: the readers attached now */
  const char* const* readers;
};

typedef void (*KelwebatmReaderTell)(void* user, const struct KelwebatmReaderEvent* event);
struct KelwebatmReaderWatch;

typedef struct KelwebatmReaderWatch* (*KelWebAtmWatchReadersFn)(KelwebatmReaderTell tell, void* user);
typedef void (*KelWebAtmStopWatchingReadersFn)(struct KelwebatmReaderWatch* watch);

#ifdef __cplusplus
extern "C" {
#endif
/* nullptr when the watch cannot start (no thread). */
__attribute__((visibility("default"))) struct KelwebatmReaderWatch* KelWebAtmWatchReaders(KelwebatmReaderTell tell,
                                                                                        void* user);
__attribute__((visibility("default"))) void KelWebAtmStopWatchingReaders(struct KelwebatmReaderWatch* watch);
#ifdef __cplusplus
}
#endif

#endif
