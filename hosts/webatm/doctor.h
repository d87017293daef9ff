// webatm doctor: what stands between this machine and a working card session,
// in plain words and in order. Returns 0 only when all is well.
#pragma once

#include <ostream>
#include <string>

namespace webatm {
// modulePath: the module webatm would load (empty when none was found);
// moduleProblem: why webatm cannot use it ("" when it can); page: a page's
// address to judge under the rule ("" for none).
int doctor(const std::string& modulePath, const std::string& moduleProblem, const std::string& page, std::ostream& out);
}  // namespace webatm
