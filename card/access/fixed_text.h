// A zero-terminated text in a fixed buffer of N bytes (so at most N - 1
// characters) that can never be written past its capacity.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "secure_wipe.h"

template <std::size_t N>
class FixedText {
  static_assert(N >= 1);

 public:
  static constexpr std::size_t capacity = N - 1;

  FixedText() = default;
  explicit FixedText(std::string_view text) { set_cut(text); }
  FixedText(const FixedText&) = default;
  FixedText& operator=(const FixedText&) = default;

  // Stores the text if it fits; otherwise refuses and keeps the old value.
  bool set(std::string_view text) {
    if (text.size() > capacity) return false;
    store(text);
    return true;
  }
  // Stores as much of the text as fits.
  void set_cut(std::string_view text) { store(text.substr(0, std::min(text.size(), capacity))); }
  // Appends as much as fits; false when something was cut.
  bool append(std::string_view text) {
    std::size_t room = capacity - len_;
    std::size_t n = std::min(room, text.size());
    if (n) std::memcpy(buf_ + len_, text.data(), n);
    len_ += n;
    buf_[len_] = '\0';
    return n == text.size();
  }
  void clear() { store({}); }
  // Zeroes the whole buffer in a way the compiler cannot drop (for secrets).
  void wipe() {
    wipe::secureWipe(buf_, N);
    len_ = 0;
  }

  const char* c_str() const { return buf_; }
  std::string_view view() const { return {buf_, len_}; }
  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  bool operator==(std::string_view other) const { return view() == other; }

 private:
  void store(std::string_view text) {
    // text may alias buf_ (self-assignment of a view): memmove is safe for that.
    if (!text.empty()) std::memmove(buf_, text.data(), text.size());
    std::memset(buf_ + text.size(), 0, N - text.size());
    len_ = text.size();
  }

  char buf_[N]{};
  std::size_t len_ = 0;
};
