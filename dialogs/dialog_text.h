// A text a caller hands to a dialog setter. The dialogs copy every display
// text, so a caller may pass a temporary; nullptr means "not given".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dlg {

class TextArg {
 public:
  TextArg(const char* text) {  // NOLINT: implicit on purpose
    if (text) value_ = text;
  }
  TextArg(std::string text) : value_(std::move(text)) {}          // NOLINT
  TextArg(std::string_view text) : value_(std::string(text)) {}  // NOLINT
  TextArg(std::nullopt_t) {}                                     // NOLINT

  std::optional<std::string> take() && { return std::move(value_); }

 private:
  std::optional<std::string> value_;
};

}  // namespace dlg
