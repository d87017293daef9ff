// The presence query the operations hand to a confirmation window, for tests
// that run a window on its own: the reader's state through card access.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "card_access.h"
#include "card_context.h"

namespace test_support {

// Asks readerName through context, or through the driver's context of the
// moment (cardContext.hContext1) when none is given.
inline std::function<bool(uint32_t&)> presenceIn(std::string readerName,
                                                 std::optional<CardReaderContext> context = std::nullopt) {
  return [readerName = std::move(readerName), context](uint32_t& reading) {
    return pcsc::readerHasCard(context.value_or(cardContext.hContext1), readerName.c_str(), &reading);
  };
}

}  // namespace test_support
