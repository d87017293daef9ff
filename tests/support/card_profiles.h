// The virtual card's shipped profiles by name, for tests on the PC/SC double.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "card_profile.h"

namespace test_support {

inline vcard::CardProfile profileNamed(const std::string& name) {
  std::string error;
  auto profile = vcard::loadProfile(std::string(VCARD_PROFILE_DIR) + "/" + name + ".conf", &error);
  if (!profile) ADD_FAILURE() << error;
  return profile.value_or(vcard::CardProfile{});
}

}  // namespace test_support
