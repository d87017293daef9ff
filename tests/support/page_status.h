// What the page gets of an outcome, as the method runner gives it: the code,
// with the message recorded in strError unless the outcome is silent.
#pragma once

#include <cstdint>

#include "card_context.h"
#include "card_status.h"

namespace test_support {

inline int64_t page(CardOutcome outcome) {
  const PageStatus status = status::pageStatus(outcome);
  if (status.hasMessage) cardContext.strError = status.message;
  return status.code;
}

}  // namespace test_support
