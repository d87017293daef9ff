// A figure beside its goal, with its verdict on the same line. The exit
// status tells ./run bench what to do next: 0 every goal met, 1 a goal
// missed, 3 missed only by less than the measurement's noise (./run
// measures again before it counts as missed).
#pragma once

#include <unistd.h>

#include <cstdio>

namespace bench {

// How far past its goal a figure may be and still be the machine's noise: a
// share of the goal.
inline constexpr double kNoise = 0.05;

class Goals {
 public:
  // A figure that must stay under its goal.
  void under(const char* what, double value, double goal, const char* unit) {
    int verdict = 0;
    if (value >= goal) verdict = value < goal * (1 + kNoise) ? 3 : 1;
    if (verdict == 1 || (verdict == 3 && worst_ == 0)) worst_ = verdict;
    static const char* const kText[] = {"met", "MISSED", "", "missed, within noise"};
    static const char* const kColour[] = {"\033[32m", "\033[31m", "", "\033[33m"};
    const bool colour = ::isatty(STDOUT_FILENO) == 1;
    std::printf("goal: %s %.3f%s (goal: under %.3f%s): %s%s%s\n", what, value, unit, goal, unit,
                colour ? kColour[verdict] : "", kText[verdict], colour ? "\033[0m" : "");
    std::fflush(stdout);
  }

  int exitStatus() const { return worst_; }

 private:
  int worst_ = 0;
};

}  // namespace bench
