// A headless backend on a fresh virtual clock for each test.
#pragma once

#include <gtest/gtest.h>

#include "tk_headless.h"
#include "toolkit.h"

class Headless : public ::testing::Test {
 protected:
  void SetUp() override { backend = &tk::headless::install(); }
  void TearDown() override { tk::headless::uninstall(); }

  double now() { return clocks::currentClock().now(); }

  tk::headless::HeadlessBackend* backend = nullptr;
};
