#include "main_fun.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser_memory.h"
#include "card_access.h"
#include "card_status.h"
#include "method_runner.h"
#include "method_table.h"
#include "npvariant_text.h"
#include "property_table.h"

namespace {

void writeText(char* out, const char* text) {
  std::snprintf(out, kMainFunOutputSize, "%s", text ? text : "");
}

void writeNumber(char* out, int64_t value) {
  std::snprintf(out, kMainFunOutputSize, "%d", static_cast<int32_t>(value));
}

// The whole text as a decimal int32 (an optional sign, then digits only).
bool decimalInt(const char* text, int32_t* value) {
  if (!text || !*text) return false;
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  if (!*p) return false;
  for (const char* q = p; *q; ++q)
    if (*q < '0' || *q > '9') return false;
  // strtoll sets errno only on failure, so an old ERANGE must be cleared first. "2147483648" fits
  // a long long and is turned down by the INT32_MAX test.
  errno = 0;
  const long long n = std::strtoll(text, nullptr, 10);
  if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return false;
  *value = static_cast<int32_t>(n);
  return true;
}

void runMethod(const char* name, const NPVariant* args, uint32_t argCount, char* out) {
  const MethodEntry* method = np::findVectorMethod(name);
  if (!method) return;
  if (method->answer == MethodAnswer::Version) {
    writeText(out, card_GetComVersion());
    return;
  }
  if (argCount < method->argCount) {
    writeNumber(out, np::refuseMethod(CardOutcome::pcsc(PcscCode::InvalidParameter)));
    return;
  }
  ArgumentTexts texts;
  if (!texts.convert(args, method->argCount)) {
    writeNumber(out, np::refuseMethod(CardOutcome::pcsc(PcscCode::NoMemory)));
    return;
  }
  writeNumber(out, np::runMethod(method->vectorRun ? method->vectorRun : method->run, texts.texts()));
}

void readValue(const char* name, char* out) {
  const PropertyEntry* entry = np::findVectorProperty(name, kRead);
  if (!entry) return;
  if (entry->value.type == PropertyType::Int) {
    writeNumber(out, entry->value.readInt());
    return;
  }
  writeText(out, entry->value.read());
}

void writeValue(const char* name, const NPVariant* args, uint32_t argCount) {
  const PropertyEntry* entry = np::findVectorProperty(name, kWrite);
  if (!entry) return;
  if (argCount < 1) {
    if (entry->value.everyWrite) entry->value.write(nullptr);  // a set without a value replaces it too
    return;
  }
  ArgumentTexts text;
  if (!text.convert(args, 1)) return;
  if (entry->value.type == PropertyType::Int) {
    int32_t number = 0;
    if (decimalInt(text.texts()[0], &number)) entry->value.writeInt(number);
    return;
  }
  entry->value.write(text.texts()[0]);
}

}  // namespace

extern "C" int MainFun(char** argv, int argc, char* out) {
  if (!argv || !out || argc < 2 || !argv[0] || !argv[1]) return 0;
  // Positions 2 .. argc-2 are arguments; a null entry ends them early.
  NPVariant args[ArgumentTexts::kMax];
  uint32_t argCount = 0;
  // With argc 4, argv[2] is the one argument and argv[3] the closing entry; with argc 3 there is
  // no argument. The variants point at the caller's strings, which are not copied here.
  for (int i = 2; i <= argc - 2 && argCount < ArgumentTexts::kMax && argv[i]; ++i) {
    STRINGN_TO_NPVARIANT(argv[i], static_cast<uint32_t>(std::strlen(argv[i])), args[argCount]);
    ++argCount;
  }
  const char* verb = argv[0];
  const char* name = argv[1];
  if (std::strcmp(verb, "mth") == 0) {
    runMethod(name, args, argCount, out);
  } else if (std::strcmp(verb, "get") == 0) {
    readValue(name, out);
  } else if (std::strcmp(verb, "set") == 0) {
    writeValue(name, args, argCount);
    // The answer is "0" whether or not writeValue found the name or took the text.
    writeText(out, "0");
  }
  return 0;
}
