#include "log.h"

#include <cstdio>

namespace logs {

namespace {

struct State {
  std::shared_ptr<Target> target = std::make_shared<StandardError>();
  Level threshold = Level::Info;
  std::string program = "kel-webatm";
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void StandardError::write(Level, std::string_view program, std::string_view message) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(program.size()), program.data(),
               static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
}

void useTarget(std::shared_ptr<Target> target) {
  state().target = target ? std::move(target) : std::make_shared<StandardError>();
}

void setThreshold(Level level) { state().threshold = level; }

void setProgram(std::string program) { state().program = std::move(program); }

void write(Level level, std::string_view message) {
  State& s = state();
  if (level < s.threshold) return;
  s.target->write(level, s.program, message);
}

}  // namespace logs
