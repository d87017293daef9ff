/*
 * Checks how a resource name and type become a path. The fixture builds a small directory and
 * points KELWEBATM_RESOURCES at it, so lookups depend on known files; the last test removes that
 * override and expects the fallback beside the running module.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tk_resources.h"

namespace fs = std::filesystem;

class Resources : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("tk_resources_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* name : {"0_c.JPG", "Btn_Clean_c.jpg"}) std::ofstream(dir / name) << "x";
    fs::create_directories(dir / "folder.JPG");
    ::setenv("KELWEBATM_RESOURCES", dir.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KELWEBATM_RESOURCES");
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(Resources, FindsNamedFilesOfTheGivenTypeInTheResourceDirectory) {
  struct Case {
    const char* name;
    const char* type;
    const char* file;  // nullptr: not found
  };
  const Case cases[] = {
      {"0_c", "JPG", "0_c.JPG"},
      {"Btn_Clean_c", "JPG", "Btn_Clean_c.jpg"},  // type in lower case as a second try
      {"1_c", "JPG", nullptr},
      {"folder", "JPG", nullptr},  // only files
      {"", "JPG", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string found = tk::pathForResource(c.name, c.type);
    // A miss is an empty string, never a path that does not exist.
    EXPECT_EQ(found, c.file ? (dir / c.file).string() : "");
  }
}

TEST_F(Resources, WithoutOverrideTheyLiveBesideTheModule) {
  ::unsetenv("KELWEBATM_RESOURCES");
  std::string module = tk::moduleDirectory();
  ASSERT_FALSE(module.empty());
  // The toolkit is linked into this test program: its folder is the module's.
  EXPECT_EQ(fs::path(module), fs::canonical("/proc/self/exe").parent_path());
  // Only the path is compared, so the resources folder need not exist.
  EXPECT_EQ(tk::resourceDirectory(), (fs::path(module) / "resources").string());
}
