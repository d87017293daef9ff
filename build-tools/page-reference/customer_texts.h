// What a page tells its customer about each status a method answers and each
// error a rejection carries: one row per code, in Traditional Chinese and in
// English, with what the customer should do. The library's describe() and
// the reference's table are written from it.
#pragma once

#include <cstddef>
#include <string>

// What the customer is asked to do, one word each (describe()'s `action`).
struct CustomerAction {
  const char* name;
  const char* meaning;
};
extern const CustomerAction kCustomerActions[];
extern const std::size_t kCustomerActionCount;

struct CustomerText {
  const char* key;     // a status as its decimal number ("5013"), or a rejection's code ("no-host")
  const char* action;  // one of kCustomerActions
  const char* zh;      // Traditional Chinese
  const char* en;
};
extern const CustomerText kCustomerTexts[];
extern const std::size_t kCustomerTextCount;

namespace ref {
// The row for a key, or nullptr.
const CustomerText* customerText(const std::string& key);
}  // namespace ref

// The rows every code without one of its own falls back to.
inline constexpr const char* kCardServiceKey = "card-service";  // any other PC/SC code
inline constexpr const char* kUnknownKey = "unknown";           // any other code

namespace ref {
// Exits with a message naming each status or rejection code without a row,
// and each row whose action is not one of kCustomerActions.
void checkCustomerTexts();
}  // namespace ref
