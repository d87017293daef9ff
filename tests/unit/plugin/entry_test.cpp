// The module's face towards the browser: entry points and instance handlers.
#include <cstring>

#include "log_capture.h"
#include "npn_gate.h"
#include "npp_gate.h"
#include "plugin_fixture.h"

namespace {

using EntryTest = PluginTest;

TEST(EntryPoints, PluginTableOfSizeZeroBecomes120AndIsFilled) {
  NPPluginFuncs f = {};
  // Size 0 sets no limit here, so the table is filled and its size reported back as 120.
  ASSERT_EQ(NP_GetEntryPoints(&f), NPERR_NO_ERROR);
  EXPECT_EQ(f.size, 120);
  // Major version in the high byte, minor in the low one: 0 and 23.
  EXPECT_EQ(f.version, (0 << 8) | 23);
  EXPECT_EQ(f.newp, &NPP_New);
  EXPECT_EQ(f.urlnotify, &NPP_URLNotify);
  EXPECT_EQ(f.javaClass, nullptr);
  EXPECT_EQ(f.getvalue, &NPP_GetValue);
  EXPECT_EQ(f.setvalue, &NPP_SetValue);
}

TEST(EntryPoints, PluginTableIsNotWrittenPastTheGivenSize) {
  // The browser's table ends after the third slot (setwindow); the rest is not its.
  NPPluginFuncs f;
  std::memset(&f, 0x5A, sizeof f);
  // The offset of newstream is the size of a table whose last slot is setwindow.
  f.size = offsetof(NPPluginFuncs, newstream);
  ASSERT_EQ(NP_GetEntryPoints(&f), NPERR_NO_ERROR);
  EXPECT_EQ(f.size, offsetof(NPPluginFuncs, newstream));
  EXPECT_EQ(f.setwindow, &NPP_SetWindow);
  NPPluginFuncs untouched;
  std::memset(&untouched, 0x5A, sizeof untouched);
  // The pattern 5A must still be in every byte from newstream on; a second table filled the same
  // way gives the comparison.
  EXPECT_EQ(std::memcmp(&f.newstream, &untouched.newstream, sizeof f - offsetof(NPPluginFuncs, newstream)), 0);
}

TEST(EntryPoints, BrowserTableIsCopiedOnlyWithinItsSize) {
  NPNetscapeFuncs given = fake::table();
  given.size = offsetof(NPNetscapeFuncs, memflush);  // ends after memfree
  given.memflush = [](uint32_t) -> uint32_t { return 1; };
  NPPluginFuncs f = {};
  ASSERT_EQ(NP_Initialize(&given, &f), NPERR_NO_ERROR);
  EXPECT_EQ(NPNFuncs.memalloc, given.memalloc);
  EXPECT_EQ(NPNFuncs.memfree, given.memfree);
  EXPECT_EQ(NPNFuncs.memflush, nullptr);
  EXPECT_EQ(NPNFuncs.getstringidentifier, nullptr);
  EXPECT_EQ(f.newp, &NPP_New) << "the plug-in table is filled on Linux";

  np::clearBrowserTable();
  EXPECT_EQ(NP_Initialize(nullptr, &f), NPERR_INVALID_FUNCTABLE_ERROR);
  EXPECT_EQ(NPNFuncs.memalloc, nullptr);
  ASSERT_EQ(NP_Initialize(&fake::table(), &f), NPERR_NO_ERROR);  // back for the other tests
}

TEST(EntryPoints, NameDescriptionAndMimeTextAnswerWithoutInstance) {
  const char* value = nullptr;
  ASSERT_EQ(NP_GetValue(nullptr, NPPVpluginNameString, &value), NPERR_NO_ERROR);
  EXPECT_STREQ(value, "KEL WebATM");
  ASSERT_EQ(NP_GetValue(nullptr, NPPVpluginDescriptionString, &value), NPERR_NO_ERROR);
  EXPECT_STREQ(value, "application/kel-webatm-plugin:bsp:Basic Example Plug-in for Mozilla");
  EXPECT_STREQ(NP_GetMIMEDescription(), "application/kel-webatm-plugin:bsp:Basic Example Plug-in for Mozilla");
  NPObject* object = nullptr;
  // Unlike the texts above, the scriptable object belongs to an instance.
  EXPECT_EQ(NP_GetValue(nullptr, NPPVpluginScriptableNPObject, &object), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(NP_Shutdown(), NPERR_NO_ERROR);
}

TEST(EntryPoints, HandlersWithoutInstance) {
  char mime[] = "application/kel-webatm-plugin";
  EXPECT_EQ(NPP_New(mime, nullptr, 1, 0, nullptr, nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(NPP_Destroy(nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  NPWindow window = {};
  EXPECT_EQ(NPP_SetWindow(nullptr, &window), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(NPP_GetValue(nullptr, NPPVpluginScriptableNPObject, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(NPP_SetValue(nullptr, NPNVWindowNPObject, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(NPP_NewStream(nullptr, mime, nullptr, 0, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(NPP_DestroyStream(nullptr, nullptr, 0), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(NPP_WriteReady(nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(NPP_Write(nullptr, nullptr, 0, 500, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  // Returns a handled flag and not an error code; 0 means not handled.
  EXPECT_EQ(NPP_HandleEvent(nullptr, nullptr), 0);
}

TEST_F(EntryTest, StreamsAndWindowOfAnInstance) {
  NPP npp = &page->npp;
  char buffer[500] = {};
  // Write reports the full length as taken, even with a null stream.
  EXPECT_EQ(funcs.write(npp, nullptr, 0, 500, buffer), 500);
  EXPECT_EQ(funcs.writeready(npp, nullptr), 0x0FFFFFFF);
  EXPECT_EQ(funcs.setwindow(npp, nullptr), NPERR_GENERIC_ERROR);
  NPWindow window = {};
  EXPECT_EQ(funcs.setwindow(npp, &window), NPERR_NO_ERROR);
  EXPECT_EQ(fake::windowBool(), 0) << "the plug-in asks to be windowless";
  // A marker: the query returns success but leaves the value as it was.
  int untouched = 77;
  EXPECT_EQ(funcs.getvalue(npp, NPPVpluginNeedsXEmbed, &untouched), NPERR_NO_ERROR);
  EXPECT_EQ(untouched, 77);
}

TEST_F(EntryTest, ScriptableObjectIsTheSameWithOneMoreReferenceEachTime) {
  const uint32_t before = fake::refs(object);
  NPObject* again = nullptr;
  ASSERT_EQ(funcs.getvalue(&page->npp, NPPVpluginScriptableNPObject, &again), NPERR_NO_ERROR);
  EXPECT_EQ(again, object);
  EXPECT_EQ(fake::refs(object), before + 1);
  // getvalue hands over a reference the caller owns, so it is given back here.
  fake::table().releaseobject(again);
}

TEST_F(EntryTest, EachInstanceIsCheckedAgainstItsOwnPage) {
  // Opened after the fixture's page; the page opened last must not decide for the first.
  fake::Page foreign(kForeignPage);
  NPObject* other = open(foreign);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(call(other, "ConnectCard").status, 5004);
  EXPECT_NE(call(object, "ConnectCard").status, 5004);
  close(foreign, other);
}

// The page's URL goes to the log without its query or fragment, which may
// carry a token or a key.
TEST_F(EntryTest, ThePageIsLoggedWithoutItsQuery) {
  for (const char* url : {"https://www.bank.example/webatm/?SessionKey=ATM0123456789ABC&pin=1234",
                          "https://www.bank.example/webatm/#pin=1234"}) {
    const test_support::LogCapture log;
    fake::Page p(url);
    NPObject* o = open(p);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(log.lines().size(), 1u) << log.all();
    EXPECT_EQ(log.lines()[0], "kel-webatm: GET_URL=https://www.bank.example/webatm/");
    close(p, o);
  }
}

// A frame gets the card only inside an allowed top-level page: a foreign
// page framing the bank's (its href unreadable to the frame, or readable)
// is refused, whatever the frame's own URL.
TEST_F(EntryTest, AFrameIsCheckedAgainstItsTopLevelPageToo) {
  struct Case {
    std::optional<std::string> top;
    bool allowed;
  } cases[] = {
      {std::nullopt, true},
      {"https://webatm.bank.example/", true},
      {kForeignPage, false},
      {"", false},  // another origin's top: the browser does not give its href
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top.value_or("(the page itself)"));
    fake::setTopUrl(c.top);
    fake::Page framed(kAllowedPage);
    NPObject* o = open(framed);
    fake::setTopUrl(std::nullopt);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(call(o, "ConnectCard").status == 5004, !c.allowed);
    close(framed, o);
  }
}

TEST_F(EntryTest, UnreadablePageUrlCreatesTheInstanceWithoutOrigin) {
  fake::setHrefReadable(false);
  fake::Page p(kAllowedPage);
  NPObject* o = open(p);
  // Readable again before the call, so 5004 shows that the page URL is taken when the instance is
  // created and not looked up again later.
  fake::setHrefReadable(true);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(call(o, "ConnectCard").status, 5004);
  close(p, o);
}

TEST_F(EntryTest, DestroyGivesEverythingBackAndLeavesAKeptObjectHarmless) {
  // Counted before the page is opened, so the check at the end covers both the instance and its
  // object.
  const auto baseline = fake::memory().live.size();
  fake::Page p(kAllowedPage);
  NPObject* o = open(p);
  ASSERT_NE(o, nullptr);
  fake::table().retainobject(o);  // page script still holds the object
  close(p, o);
  EXPECT_EQ(p.npp.pdata, nullptr);
  // The object outlives its instance: no page any more, so no card access.
  EXPECT_EQ(call(o, "DisconnectDriver").status, 5004);
  // The refused call must not reach the card service: no context is released.
  EXPECT_EQ(pcsc_double::calls(pcsc_double::Call::Release), 0);
  fake::table().releaseobject(o);
  EXPECT_EQ(fake::memory().live.size(), baseline);
}

}  // namespace
