#include "card_look_entry.h"

#include "card_service_check.h"

namespace {

uint32_t seen(pcsc::ReaderView::Card card) {
  using Card = pcsc::ReaderView::Card;
  switch (card) {
    case Card::None: return KELWEBATM_CARD_NONE;
    case Card::Held: return KELWEBATM_CARD_HELD;
    case Card::Unreachable: return KELWEBATM_CARD_UNREACHABLE;
    case Card::Application: return KELWEBATM_CARD_BANK;
    case Card::Other: return KELWEBATM_CARD_OTHER;
  }
  return KELWEBATM_CARD_UNREACHABLE;
}

}  // namespace

extern "C" int KelWebAtmLookAtCards(uint32_t version, KelwebatmCardLookTell tell, void* user) {
  if (version != KELWEBATM_CARD_LOOK_VERSION || !tell) return -1;
  const pcsc::ServiceView service = pcsc::viewService();
  const KelwebatmCardLook head{1, service.answers ? 1u : 0u, "", KELWEBATM_CARD_NONE, "", "", service.error.c_str()};
  tell(user, &head);
  for (const pcsc::ReaderView& r : service.readers) {
    const KelwebatmCardLook line{0,           1, r.name.c_str(), seen(r.card), r.atr.c_str(), r.answer.c_str(),
                                 r.error.c_str()};
    tell(user, &line);
  }
  return 0;
}
