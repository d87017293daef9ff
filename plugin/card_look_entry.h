/* What the card service, its readers and their cards look like to the
 * module, for a host's doctor, which so makes no PC/SC call of its own:
 *
 *   KelWebAtmLookAtCards(KELWEBATM_CARD_LOOK_VERSION, tell, user);
 *
 * tell runs once for the service, then once a reader, on the caller's thread,
 * before the call returns; the texts last for that run only. The cards are
 * looked at without being taken from another program. 0 when the module
 * offers that layout (whether or not the service answered), -1 when not.
 * Plain C: this header is the whole contract, nothing to link. */
#ifndef KELWEBATM_CARD_LOOK_ENTRY_H
#define KELWEBATM_CARD_LOOK_ENTRY_H

#include <stdint.h>

#define KELWEBATM_CARD_LOOK_VERSION 1u

enum KelwebatmCardSeen {
  KELWEBATM_CARD_NONE = 0,        /* no card in the reader */
  KELWEBATM_CARD_HELD = 1,        /* a card, held by another program */
  KELWEBATM_CARD_UNREACHABLE = 2, /* the service could not connect to it (error) */
  KELWEBATM_CARD_BANK = 3,        /* the card answers the bank card application */
  KELWEBATM_CARD_OTHER = 4        /* a card without it (answer: SELECT's status word, or "none") */
};

struct KelwebatmCardLook {
  uint32_t isService;     /* 1: the service's line (answers, error); 0: a reader's */
  uint32_t answers;       /* the service: a context could be established */
  const char* reader;     /* a reader's name */
  uint32_t card;          /* enum KelwebatmCardSeen */
  const char* atr;        /* hex, or "unknown" */
  const char* answer;
  const char* error;      /* the service's words */
};

typedef void (*KelwebatmCardLookTell)(void* user, const struct KelwebatmCardLook* look);
typedef int (*KelWebAtmLookAtCardsFn)(uint32_t version, KelwebatmCardLookTell tell, void* user);

#ifdef __cplusplus
extern "C" {
#endif
__attribute__((visibility("default"))) int KelWebAtmLookAtCards(uint32_t version, KelwebatmCardLookTell tell,
                                                               void* user);
#ifdef __cplusplus
}
#endif

#endif
