// webatm doctor: what stands between this machine and a working card session,
// in plain words and in order. Returns 0 only when all is well.
#pragma once

#include <ostream>
#include <string>

// modulePath: the module webatm would load (empty when none was found).
int webatm_doctor(const std::string& modulePath, std::ostream& out);
