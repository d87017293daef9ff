/*
 * Scans a value for characters that could reverse its drawing order, and only when one is found
 * rebuilds the text between an override and its pop.
 */
#include "value_text.h"

#include <fribidi.h>
#include <glib.h>

namespace {

constexpr const char* kLeftToRightOverride = "\u202D";
constexpr const char* kPopDirectionalFormatting = "\u202C";

bool explicitControl(FriBidiCharType type) { return FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type); }

bool turnsAround(FriBidiCharType type) {
  return type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL || type == FRIBIDI_TYPE_AN || explicitControl(type);
}

}  // namespace

std::string leftToRightText(const std::string& text) {
  // The walks below need valid UTF-8; an embedded nul fails here too, since the length is given.
  if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return text;
  bool turns = false;
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p))
    turns = turns || turnsAround(fribidi_get_bidi_type(g_utf8_get_char(p)));
  if (!turns) return text;
  std::string drawn = kLeftToRightOverride;
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    const char* next = g_utf8_next_char(p);
    // A pop kept from the text could end the override early.
    if (!explicitControl(fribidi_get_bidi_type(g_utf8_get_char(p)))) drawn.append(p, next);
  }
  return drawn + kPopDirectionalFormatting;
}
