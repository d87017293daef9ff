// The steps the card-data reads share: select a file, read a record of it,
// look at the response.
#pragma once

#include <cstddef>

#include "card_access.h"
#include "card_commands.h"
#include "card_context.h"
#include "card_response.h"

namespace records {

// A record with data holds the bytes [0, end) the read cuts from it; when it
// does not, the short answer's outcome, and the read ends. A record without
// data is an empty record, not a short one.
inline CardOutcome reaches(const CardResponse& record, std::size_t end) {
  if (!record.hasData() || record.holds(end)) return CardOutcome::success();
  return pcsc::shortAnswer();
}

// SELECT of an elementary file of the card application.
CardOutcome select(FileId file);
// READ RECORD number record (1 to 255) of the selected file: the card's answer.
CardResponse read(int record);

}  // namespace records
