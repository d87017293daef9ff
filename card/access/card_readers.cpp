// Listing the attached readers into the ten reader slots.
#include <cstring>

#include "card_access.h"
#include "card_context.h"
#include "pcsc_calls.h"

CardOutcome card_ListReadersName() {
  if (cardContext.hContext1 == 0) return CardOutcome::program(kStatusNoContext);  // no ConnectDriver yet
  char list[2048];
  std::memset(list, 0, sizeof list);
  std::size_t length = 0;
  const CardOutcome outcome = pcsc::listReaders(cardContext.hContext1, list, &length);
  if (!outcome.ok()) return outcome;

  FixedText<1024> piece;
  int k = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (list[i] != '\0') {
      piece.append(std::string_view(&list[i], 1));
      continue;
    }
    // Names longer than a slot are cut to its 255 characters.
    if (k < 10) cardContext.Reader[k].set_cut(piece.view());
    ++k;
    piece.clear();
  }
  cardContext.ReaderCount = k - 1;
  return outcome;
}
