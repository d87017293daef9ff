// Messages between the toolkit (in the plug-in) and kel-webatm-dialogs.
//
// Transport: a SOCK_STREAM socketpair; the renderer's end is its file
// descriptor given by "--fd N" (3 when started by the toolkit). One message
// per line ('\n'). A line is fields separated by single spaces; inside a
// field '\\' is written "\\\\", ' ' "\\s", '\n' "\\n", '\r' "\\r", '\t' "\\t".
// Numbers are decimal text. W is a window id, C a control index (creation
// order). Unknown messages are ignored by both sides.
//
// Toolkit -> renderer
//   window W x y w h        new hidden window; content rect in screen points,
//                           origin at the lower left of the main screen, y up
//   title W text
//   add W C kind x y w h    kind: label | value | button; frame in the content
//                           area, origin at its lower-left corner, y up
//   set W C text font size color enabled image name label live
//                           the control's whole state: text (field value or
//                           button title), font name ("" default) and size
//                           (0 default), color default | red | blue, enabled
//                           0 | 1, image file path ("" none); for screen
//                           readers: its name ("" its text), the control that
//                           labels it (-1 none), live 1 when every change of
//                           its text is announced
//   focus W C               keyboard focus on button C (-1: none)
//   show W                  show in front, key, focus as last set
//   hide W
//   destroy W
//   activate                bring our visible windows to the front
//   ping N                  answered by pong N once all before it is applied
//   measure W N             answered by extents W N ... after W's next frame
//                           on screen (at once, with no controls, while W is
//                           hidden or unknown)
//
// Renderer -> toolkit
//   hello V                 ready, protocol version V
//   press W C               enabled button C of window W was pressed
//   key W code text         key down in window W: virtual key code (Tab 48,
//                           Return 36, -1 unknown) and the text it types
//   mapped W                window W is on screen
//   pong N
//   extents W N (C x y w h size)...
//                           the texts of window W as drawn, one group of six
//                           fields per control that shows text: the text's
//                           rectangle in the content area (origin at its
//                           lower-left corner, y up, pixels; ink and advance
//                           together) and its font size; a text too wide for
//                           its room is drawn smaller than the size set
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk::protocol {

// The messages above, one row a verb: its name on the wire and how many
// fields must follow it. A message with fewer is ignored, as an unknown one.
enum class Verb : std::uint8_t {
  Window, Title, Add, Set, Focus, Show, Hide, Destroy, Activate, Ping, Measure,  // toolkit -> renderer
  Hello, Press, Key, Mapped, Pong, Extents,                                      // renderer -> toolkit
};

struct VerbRow {
  Verb verb;
  const char* name;
  std::size_t fields;  // the fewest after the verb
};

inline constexpr VerbRow kVerbs[] = {
    {Verb::Window, "window", 5}, {Verb::Title, "title", 2},     {Verb::Add, "add", 7},
    {Verb::Set, "set", 8},       {Verb::Focus, "focus", 2},     {Verb::Show, "show", 1},
    {Verb::Hide, "hide", 1},     {Verb::Destroy, "destroy", 1}, {Verb::Activate, "activate", 0},
    {Verb::Ping, "ping", 1},     {Verb::Measure, "measure", 2}, {Verb::Hello, "hello", 1},
    {Verb::Press, "press", 2},   {Verb::Key, "key", 2},         {Verb::Mapped, "mapped", 1},
    {Verb::Pong, "pong", 1},     {Verb::Extents, "extents", 2},
};
static_assert([] {
  for (std::size_t i = 0; i < std::size(kVerbs); ++i)
    if (static_cast<std::size_t>(kVerbs[i].verb) != i) return false;
  return true;
}(), "kVerbs is in the order of Verb");

// Where the fields stand in a decoded message (the verb is field 0).
namespace field {
inline constexpr std::size_t kWindow = 1;   // W of every message that names a window
inline constexpr std::size_t kControl = 2;  // C of add, set, focus and press
inline constexpr std::size_t kNumber = 1;   // N of ping, pong and hello's version
inline constexpr std::size_t kSequence = 2;  // N of measure and extents
namespace window { enum : std::size_t { kX = 2, kY, kWidth, kHeight }; }
namespace add { enum : std::size_t { kKind = 3, kX, kY, kWidth, kHeight }; }
namespace set {
enum : std::size_t { kText = 3, kFont, kSize, kColor, kEnabled, kImage, kName, kLabel, kLive };
}
namespace title { inline constexpr std::size_t kText = 2; }
namespace key { enum : std::size_t { kCode = 2, kText }; }
namespace extents { inline constexpr std::size_t kFirst = 3, kPerControl = 6; }
}  // namespace field

const char* verbName(Verb verb);
// The verb of a decoded message with at least its row's fields, else none.
std::optional<Verb> verbOf(const std::vector<std::string>& message);
// A message's fields, the verb's name first.
std::vector<std::string> message(Verb verb, std::vector<std::string> fields = {});

inline constexpr int kVersion = 3;  // 2: measure and extents; 3: screen-reader fields of set

// The renderer's windows on the display: WM_CLASS instance and class (X11),
// app id (Wayland). Tests and the demo find our windows by these.
inline constexpr const char* kWindowInstance = "kel-webatm-dialogs";
inline constexpr const char* kWindowClass = "KelWebAtm";

std::string escapeField(std::string_view field);
std::string unescapeField(std::string_view field);

// Fields to one line, '\n' included.
std::string encode(const std::vector<std::string>& fields);
// One line, without its '\n', to fields.
std::vector<std::string> decode(std::string_view line);

// Splits complete lines off the front of buffer; a partial line stays.
std::vector<std::string> takeLines(std::string& buffer);

// Number text for the wire ("%g" style, no locale).
std::string number(double value);
double toNumber(const std::string& field, double fallback = 0);
int toInt(const std::string& field, int fallback = -1);

}  // namespace tk::protocol
