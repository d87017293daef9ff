// docs/bank-side.md: what the bank's server does, with the table of what the
// card seals written from the same transaction rows as the page reference.
#pragma once

#include <string>

namespace ref {
std::string bankSideDocument(const std::string& sealingSection);
}  // namespace ref
