// The doctor's browser lines on a machine laid out under a folder of the
// test's own: one that is as the package leaves it, then one fault at a time,
// each with the line and the hint the operator gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "doctor_browsers.h"

namespace fs = std::filesystem;

namespace {

const std::string kChromium = CHROMIUM_ID;
const std::string kFirefox = FIREFOX_ID;
const std::string kFirefoxAddons = "usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}";

class DoctorBrowsers : public ::testing::Test {
 public:
  fs::path root, home;

  void SetUp() override {
    std::string pattern = (fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "doctor-browsers.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    home = root / "home/customer";
    // As the package leaves a machine with Chromium and Firefox ESR.
    program("usr/lib/chromium/chromium");
    program("usr/lib/firefox-esr/firefox-esr");
    program("usr/lib/kel-webatm/kelwebatm-bridge-host");
    write("usr/share/kel-webatm/extension/kel-webatm.crx", "Cr24");
    write("etc/chromium/native-messaging-hosts/kel.webatm.bridge.json", chromiumHost(kChromium));
    write("usr/lib/mozilla/native-messaging-hosts/kel.webatm.bridge.json",
          R"({"name": "kel.webatm.bridge", "path": "/usr/lib/kel-webatm/kelwebatm-bridge-host", "type": "stdio",
              "allowed_extensions": [")" + kFirefox + R"("]})");
    write("usr/lib/chromium/extensions/" + kChromium + ".json", external(VERSION));
    write(kFirefoxAddons + "/" + kFirefox + ".xpi", "PK");
    write("etc/firefox-esr/kel-webatm.js", "pref(\"extensions.startupScanScopes\", 8);\n");
    // A profile of each that took the extension in.
    write(home / ".config/chromium/Default/Preferences", chromiumProfile(R"({"path": "x/1.0.0_0", "disable_reasons": []})"));
    write(home / ".mozilla/firefox/abcd.default-esr/extensions.json", firefoxProfile(true, R"(["https://*/*"])"));
  }
  void TearDown() override { fs::remove_all(root); }

  static std::string chromiumHost(const std::string& id) {
    return R"({"name": "kel.webatm.bridge", "path": "/usr/lib/kel-webatm/kelwebatm-bridge-host", "type": "stdio",
               "allowed_origins": ["chrome-extension://)" + id + R"(/"]})";
  }
  static std::string external(const std::string& version) {
    return R"({"external_crx": "/usr/share/kel-webatm/extension/kel-webatm.crx", "external_version": ")" + version + "\"}";
  }
  static std::string chromiumProfile(const std::string& entry) {
    return R"({"extensions": {"settings": {")" + kChromium + "\": " + entry + "}}}";
  }
  static std::string firefoxProfile(bool active, const std::string& origins) {
    return R"({"addons": [{"id": ")" + kFirefox + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "userPermissions": {"origins": )" + origins + "}}]}";
  }

  void write(const fs::path& path, const std::string& text) {
    const fs::path file = path.is_absolute() ? path : root / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  void program(const std::string& path) {
    write(path, "#!/bin/sh\n");
    fs::permissions(root / path, fs::perms::owner_all);
  }

  struct Verdict {
    bool ready;
    std::string lines;
  };
  Verdict doctor(bool counts = true) {
    std::ostringstream out;
    const bool ready = webatm::doctorBrowsers(out, counts, root, home.c_str());
    return {ready, out.str()};
  }
};

TEST_F(DoctorBrowsers, AMachineAsThePackageLeavesItIsReady) {
  const Verdict v = doctor();
  EXPECT_TRUE(v.ready) << v.lines;
  EXPECT_EQ(v.lines.find("PROBLEM"), std::string::npos) << v.lines;
  for (const std::string& line : std::vector<std::string>{
           "ok      Chromium: card host /usr/lib/kel-webatm/kelwebatm-bridge-host",
        "ok      Chromium: extension installed for every profile (/usr/lib/chromium/extensions/" + kChromium + ".json)",
        "ok      Firefox: extension installed for every profile (/" + kFirefoxAddons + "/" + kFirefox + ".xpi)",
        "ok      Chromium, profile " + (home / ".config/chromium/Default").string() + ": the extension is on",
        "ok      Firefox, profile " + (home / ".mozilla/firefox/abcd.default-esr").string() + ": the extension is on"})
    EXPECT_NE(v.lines.find(line), std::string::npos) << line << "\n" << v.lines;
  EXPECT_EQ(v.lines.find("Google Chrome"), std::string::npos) << "a browser that is not there is not checked";
}

struct Fault {
  const char* name;
  std::function<void(DoctorBrowsers&)> make;
  const char* line;  // the PROBLEM line holds this
  const char* hint;  // and the line after it this
};

class DoctorBrowserFaults : public DoctorBrowsers, public ::testing::WithParamInterface<Fault> {};

TEST_P(DoctorBrowserFaults, SaysWhatIsWrongAndWhatToDo) {
  GetParam().make(*this);
  const Verdict v = doctor();
  EXPECT_FALSE(v.ready) << v.lines;
  std::istringstream lines(v.lines);
  std::string line, hint;
  bool found = false;
  while (std::getline(lines, line))
    if (line.rfind("PROBLEM ", 0) == 0 && line.find(GetParam().line) != std::string::npos) {
      std::getline(lines, hint);
      found = true;
      break;
    }
  ASSERT_TRUE(found) << GetParam().line << "\n" << v.lines;
  EXPECT_NE(hint.find(GetParam().hint), std::string::npos) << hint;
}

const char* kPackage = "the kel-webatm package puts it there";

INSTANTIATE_TEST_SUITE_P(
    Table, DoctorBrowserFaults,
    ::testing::Values(
        Fault{"NoHostManifest", [](DoctorBrowsers& m) { fs::remove(m.root / "etc/chromium/native-messaging-hosts/kel.webatm.bridge.json"); },
              "Chromium: no card host manifest /etc/chromium/native-messaging-hosts/kel.webatm.bridge.json", kPackage},
        Fault{"HostProgramGone", [](DoctorBrowsers& m) { fs::remove(m.root / "usr/lib/kel-webatm/kelwebatm-bridge-host"); },
              "names /usr/lib/kel-webatm/kelwebatm-bridge-host, which is not there", kPackage},
        Fault{"ManifestOfAnotherKey",
              [](DoctorBrowsers& m) { m.write("etc/chromium/native-messaging-hosts/kel.webatm.bridge.json", DoctorBrowsers::chromiumHost("abcdefghijklmnopabcdefghijklmnop")); },
              "does not allow the extension", "different builds"},
        Fault{"ExternalFileOfAnotherVersion",
              [](DoctorBrowsers& m) { m.write("usr/lib/chromium/extensions/" + kChromium + ".json", DoctorBrowsers::external("0.9")); },
              "is of version 0.9", kPackage},
        Fault{"CrxGone", [](DoctorBrowsers& m) { fs::remove(m.root / "usr/share/kel-webatm/extension/kel-webatm.crx"); },
              "names /usr/share/kel-webatm/extension/kel-webatm.crx, which is not there", kPackage},
        Fault{"NoXpi", [](DoctorBrowsers& m) { fs::remove(m.root / kFirefoxAddons / (kFirefox + ".xpi")); },
              "Firefox: the extension is not installed", kPackage},
        Fault{"NoStartupScan", [](DoctorBrowsers& m) { fs::remove(m.root / "etc/firefox-esr/kel-webatm.js"); },
              "start the extension only at their second start", kPackage},
        Fault{"ChromiumSwitchedOff",
              [](DoctorBrowsers& m) { m.write(m.home / ".config/chromium/Default/Preferences", DoctorBrowsers::chromiumProfile(R"({"path": "x/1.0.0_0", "disable_reasons": [1]})")); },
              "Default: the extension is switched off", "open chrome://extensions and switch \"KEL WebATM\" on"},
        Fault{"FirefoxSwitchedOff",
              [](DoctorBrowsers& m) { m.write(m.home / ".mozilla/firefox/abcd.default-esr/extensions.json", DoctorBrowsers::firefoxProfile(false, R"(["https://*/*"])")); },
              "abcd.default-esr: the extension is switched off", "open about:addons, Extensions"},
        // This Firefox keeps new profiles in ~/.config/mozilla/firefox, named in its profiles.ini.
        Fault{"FirefoxSwitchedOffInItsNewFolder",
              [](DoctorBrowsers& m) {
                m.write(m.home / ".config/mozilla/firefox/profiles.ini",
                        "[General]\r\nStartWithLastProfile=1\r\n\r\n[Profile0]\r\nName=default-esr\r\nIsRelative=1\r\n"
                        "Path=Profiles/wxyz.default-esr\r\nDefault=1\r\n");
                m.write(m.home / ".config/mozilla/firefox/Profiles/wxyz.default-esr/extensions.json",
                        DoctorBrowsers::firefoxProfile(false, R"(["https://*/*"])"));
              },
              "Profiles/wxyz.default-esr: the extension is switched off", "open about:addons, Extensions"},
        Fault{"FirefoxProfileElsewhereSwitchedOff",
              [](DoctorBrowsers& m) {
                m.write(m.home / ".mozilla/firefox/profiles.ini",
                        "[Profile1]\nName=work\nIsRelative=0\nPath=" + (m.root / "data/work-profile").string() + "\n");
                m.write(m.root / "data/work-profile/extensions.json", DoctorBrowsers::firefoxProfile(false, R"(["https://*/*"])"));
              },
              "data/work-profile: the extension is switched off", "open about:addons, Extensions"},
        Fault{"FirefoxSitesOff",
              [](DoctorBrowsers& m) { m.write(m.home / ".mozilla/firefox/abcd.default-esr/extensions.json", DoctorBrowsers::firefoxProfile(true, "[]")); },
              "may not read the bank's pages", "Permissions, and allow access to all websites"}),
    [](const ::testing::TestParamInfo<Fault>& fault) { return std::string(fault.param.name); });

TEST_F(DoctorBrowsers, AProfileThatHasNotTakenItInYetIsANoteToRestart) {
  // Chromium keeps an empty entry for an extension it uninstalled.
  write(home / ".config/chromium/Default/Preferences", chromiumProfile("{}"));
  write(home / ".mozilla/firefox/abcd.default-esr/extensions.json", R"({"addons": []})");
  const Verdict v = doctor();
  EXPECT_TRUE(v.ready) << v.lines;
  EXPECT_NE(v.lines.find("Default: the extension is not there yet; restart Chromium"), std::string::npos) << v.lines;
  EXPECT_NE(v.lines.find("abcd.default-esr: the extension is not there yet; restart Firefox"), std::string::npos) << v.lines;
}

TEST_F(DoctorBrowsers, FromABuildTreeTheFindingsAreNotes) {
  fs::remove_all(root / "etc");
  const Verdict v = doctor(false);
  EXPECT_TRUE(v.ready) << v.lines;
  EXPECT_EQ(v.lines.find("PROBLEM"), std::string::npos) << v.lines;
  EXPECT_NE(v.lines.find("note    Chromium: no card host manifest"), std::string::npos) << v.lines;
}

// Snap and flatpak browsers are named with what they need: a problem when
// they are all there is, a note beside a browser the package serves.
TEST_F(DoctorBrowsers, ConfinedBrowsersAreNamedWithWhatTheyNeed) {
  program("snap/bin/firefox");
  fs::create_directories(home / ".local/share/flatpak/app/org.chromium.Chromium");
  Verdict v = doctor();
  EXPECT_TRUE(v.ready) << v.lines;
  EXPECT_NE(v.lines.find("note    Firefox (snap): cannot use the card as installed; it takes only a Mozilla-signed extension"),
            std::string::npos) << v.lines;
  EXPECT_NE(v.lines.find("note    Chromium (flatpak): cannot use the card as installed; it sees neither"), std::string::npos)
      << v.lines;
  fs::remove_all(root / "usr/lib/chromium");
  fs::remove_all(root / "usr/lib/firefox-esr");
  v = doctor();
  EXPECT_FALSE(v.ready) << v.lines;
  EXPECT_NE(v.lines.find("PROBLEM Firefox (snap): cannot use the card as installed\n        it takes only"), std::string::npos)
      << v.lines;
  EXPECT_NE(v.lines.find("PROBLEM Chromium (flatpak): cannot use the card as installed"), std::string::npos) << v.lines;
  EXPECT_EQ(v.lines.find("none of Chromium"), std::string::npos) << v.lines;
}

TEST_F(DoctorBrowsers, NoBrowserIsANote) {
  fs::remove_all(root / "usr/lib/chromium");
  fs::remove_all(root / "usr/lib/firefox-esr");
  const Verdict v = doctor();
  EXPECT_TRUE(v.ready);
  EXPECT_NE(v.lines.find("note    browsers: none of Chromium, Google Chrome, Microsoft Edge or Firefox is installed"),
            std::string::npos)
      << v.lines;
}

}  // namespace
