// The accessors that reshape a property's value on its way to the card
// context, and the page's rule for texts. Plain fields are read and written
// by the plug-in's property table itself; card_put_nono and
// card_put_SessionKey are in card_operations.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Texts of this many characters or more are ignored by the setters, silently.
inline constexpr std::size_t kPropertyTextLimit = 200;
namespace props {
inline bool textAccepted(const char* text) { return text && std::strlen(text) < kPropertyTextLimit; }
}  // namespace props

// custId: the first 16 characters, blank-padded to 16.
bool card_put_ID(const char* text);
// CTelNo: the first 10 characters, blank-padded to 10.
bool card_put_CTelNo(const char* text);
// Amount: under 15 characters; Amount the text
// zero-padded on the left to 12 characters followed by "00", AmountText the
// text as written.
bool card_put_Amount(const char* text);
namespace txn {
// What a transaction may sign: the page wrote 1 to 12 digits 0-9 and nothing
// else, so Amount is those digits in its 14-digit form.
bool amountValid();
}  // namespace txn
// The presence flag belongs to the presence check: accepted, no effect.
bool card_put_ReaderInsert(const char* text);
// Always 0: the card layer keeps the page's value but no page reads it back.
int32_t card_get_ApplyType();
