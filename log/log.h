// The one log seam. Nothing of ours prints a message on its own: it hands
// the message to logs::write with a level, and the target chosen at start-up
// (standard error by default, a test's capture in tests) writes it, once the
// level reaches the threshold. No secret is ever passed here: no PIN, key,
// key pool, session key or MAC input, and page URLs without their query.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace logs {

enum class Level { Debug, Info, Warning, Error };

class Target {
 public:
  virtual ~Target() = default;
  // One message, without a line end; program is who says it.
  virtual void write(Level level, std::string_view program, std::string_view message) = 0;
};

// Standard error, one line a message: "<program>: <message>".
class StandardError final : public Target {
 public:
  void write(Level level, std::string_view program, std::string_view message) override;
};

// nullptr restores standard error.
void useTarget(std::shared_ptr<Target> target);
// Messages below level are dropped (Info by default).
void setThreshold(Level level);
// Who the messages are from ("kel-webatm" by default).
void setProgram(std::string program);

void write(Level level, std::string_view message);
inline void info(std::string_view message) { write(Level::Info, message); }
inline void warning(std::string_view message) { write(Level::Warning, message); }
inline void error(std::string_view message) { write(Level::Error, message); }

}  // namespace logs
