// The log seam's target in tests: every message of the test, kept in order,
// from installation until the capture goes (standard error again then).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "log.h"

namespace test_support {

class LogCapture {
 public:
  LogCapture() : lines_(std::make_shared<Lines>()) { logs::useTarget(lines_); }
  ~LogCapture() { logs::useTarget(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_->lines; }
  std::string all() const {
    std::string text;
    for (const auto& line : lines_->lines) text += line + "\n";
    return text;
  }

 private:
  struct Lines final : logs::Target {
    void write(logs::Level, std::string_view program, std::string_view message) override {
      lines.push_back(std::string(program) + ": " + std::string(message));
    }
    std::vector<std::string> lines;
  };
  std::shared_ptr<Lines> lines_;
};

}  // namespace test_support
