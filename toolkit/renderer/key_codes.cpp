/*
 * Turns GDK key values into the two things reported for a key: a numeric code found in a fixed
 * table, and the UTF-8 text it types. The two lookups are independent, so a key may have a code
 * without text, as Left has, or text without a code.
 */
#include "key_codes.h"

#include <gdk/gdkkeysyms.h>

namespace {
struct KeyCode {
  guint keyval;
  int code;
};

// Keys by function, then the US layout's character keys by position.
constexpr KeyCode kKeys[] = {
    {GDK_KEY_Return, 36}, {GDK_KEY_Tab, 48}, {GDK_KEY_ISO_Left_Tab, 48}, {GDK_KEY_space, 49},
    {GDK_KEY_BackSpace, 51}, {GDK_KEY_Escape, 53}, {GDK_KEY_KP_Enter, 76}, {GDK_KEY_Delete, 117},
    {GDK_KEY_Left, 123}, {GDK_KEY_Right, 124}, {GDK_KEY_Down, 125}, {GDK_KEY_Up, 126},
    {GDK_KEY_Home, 115}, {GDK_KEY_End, 119}, {GDK_KEY_Page_Up, 116}, {GDK_KEY_Page_Down, 121},
    {GDK_KEY_a, 0}, {GDK_KEY_s, 1}, {GDK_KEY_d, 2}, {GDK_KEY_f, 3}, {GDK_KEY_h, 4}, {GDK_KEY_g, 5},
    {GDK_KEY_z, 6}, {GDK_KEY_x, 7}, {GDK_KEY_c, 8}, {GDK_KEY_v, 9}, {GDK_KEY_b, 11}, {GDK_KEY_q, 12},
    {GDK_KEY_w, 13}, {GDK_KEY_e, 14}, {GDK_KEY_r, 15}, {GDK_KEY_y, 16}, {GDK_KEY_t, 17},
    {GDK_KEY_1, 18}, {GDK_KEY_2, 19}, {GDK_KEY_3, 20}, {GDK_KEY_4, 21}, {GDK_KEY_6, 22}, {GDK_KEY_5, 23},
    {GDK_KEY_equal, 24}, {GDK_KEY_9, 25}, {GDK_KEY_7, 26}, {GDK_KEY_minus, 27}, {GDK_KEY_8, 28},
    {GDK_KEY_0, 29}, {GDK_KEY_bracketright, 30}, {GDK_KEY_o, 31}, {GDK_KEY_u, 32},
    {GDK_KEY_bracketleft, 33}, {GDK_KEY_i, 34}, {GDK_KEY_p, 35}, {GDK_KEY_l, 37}, {GDK_KEY_j, 38},
    {GDK_KEY_apostrophe, 39}, {GDK_KEY_k, 40}, {GDK_KEY_semicolon, 41}, {GDK_KEY_backslash, 42},
    {GDK_KEY_comma, 43}, {GDK_KEY_slash, 44}, {GDK_KEY_n, 45}, {GDK_KEY_m, 46}, {GDK_KEY_period, 47},
    {GDK_KEY_grave, 50},
};
}  // namespace

// Letters are stored in lower case, so A is lowered to a first and gives 0. That 0 is a real code,
// so a miss has to be -1.
int virtualKeyCode(guint keyval) {
  guint lower = gdk_keyval_to_lower(keyval);
  for (const auto& k : kKeys)
    if (k.keyval == lower) return k.code;
  return -1;
}

std::string keyText(guint keyval) {
  gunichar c = gdk_keyval_to_unicode(keyval);
  // A key without a character gives 0, and control characters do not count as text.
  if (c == 0 || g_unichar_iscntrl(c)) return {};
  char utf8[8] = {};
  // The returned length is needed: g_unichar_to_utf8 writes at most six bytes and no terminator.
  int n = g_unichar_to_utf8(c, utf8);
  return std::string(utf8, static_cast<size_t>(n));
}
