// The reference's word on what a PIN-pad reader's own answers give a page.
#pragma once

#include <ostream>

void page_pinpad_answers(std::ostream& out);
