// The reference's word on what a PIN-pad reader's own answers give a page.
#pragma once

#include <ostream>

namespace ref {
void pagePinpadAnswers(std::ostream& out);
}  // namespace ref
