// Whether the page's reader type stands on the reader: the deployment's
// setting pinpad_readers names the readers with a PIN pad.
#pragma once

#include "card_outcome.h"

namespace pad {

// Reader types 2 and 3 stand only on a reader that the setting pinpad_readers
// names (on any reader while it is unset): the reader of the connection, or
// ReaderName while there is none. Asked where the type is used, so the order
// in which the page sets ReaderName and ReaderType does not matter.
// Success, or kStatusBadReaderType.
CardOutcome checkReaderType();

}  // namespace pad
