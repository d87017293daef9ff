// The reference's word on the card going in and out: how a page learns of
// it on each interface, and what it calls when the card comes back.
#pragma once

#include <ostream>

namespace ref {
void pageCardPresence(std::ostream& out);
}  // namespace ref
