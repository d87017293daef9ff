// The one method table: the page's scriptable methods and MainFun's "mth"
// names, a row per operation, each running one card operation on converted
// text arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "card_outcome.h"

// args holds argCount zero-terminated texts.
using MethodRun = CardOutcome (*)(char* const* args);

enum class MethodAnswer {
  Status,   // the status of the card operation
  Version,  // the module's version text; touches no card, so every page may ask
};

struct MethodEntry {
  const char* page;    // the page's method name; nullptr: not on the page
  const char* vector;  // MainFun's "mth" name; nullptr: MainFun lacks it
  const char* args;    // the text arguments' names, blank-separated, in order
  uint32_t argCount;   // how many: the words of args
  MethodRun run;       // nullptr for a Version row
  MethodAnswer answer = MethodAnswer::Status;
  // What MainFun runs instead of run, when it differs; nullptr: run.
  MethodRun vectorRun = nullptr;

  constexpr MethodEntry(const char* pageName, const char* vectorName, const char* argNames, MethodRun runner,
                        MethodAnswer answerKind = MethodAnswer::Status, MethodRun vectorRunner = nullptr)
      : page(pageName), vector(vectorName), args(argNames), argCount(words(argNames)), run(runner),
        answer(answerKind), vectorRun(vectorRunner) {}

 private:
  static constexpr uint32_t words(const char* text) {
    uint32_t n = 0;
    bool inWord = false;
    for (const char* c = text; *c; ++c) {
      if (*c != ' ' && !inWord) ++n;
      inWord = *c != ' ';
    }
    return n;
  }
};

// The rows, as many as the table in method_table.cpp lists.
extern const std::span<const MethodEntry> kMethods;

// The row MainFun knows by this name, or nullptr (names are case-sensitive).
namespace np {
const MethodEntry* findVectorMethod(const char* name);
}  // namespace np
