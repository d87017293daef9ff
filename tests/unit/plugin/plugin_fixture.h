// The module initialised against the fake browser, one page of the allowed
// site embedding it, and the PC/SC double behind the card layer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "card_context.h"
#include "fake_browser.h"
#include "np_entry.h"
#include "pcsc_double.h"
#include "settings.h"

inline constexpr const char* kAllowedPage = "https://www.bank.example/webatm/index.html";
// The allowed domain's name appears in the path, not in the host, so a check that merely searched
// the URL for it would wrongly accept this page.
inline constexpr const char* kForeignPage = "https://evil.example/bank.example/";

class PluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // As a file with "allow_domain = Bank.Example" gives them.
    static const conf::Settings settings = conf::parse("allow_domain = Bank.Example\n");
    conf::useSettings(&settings);
    ASSERT_EQ(NP_Initialize(&fake::table(), &funcs), NPERR_NO_ERROR);
  }

  void SetUp() override {
    cardContext.reset();
    pcsc_double::reset();
    page = std::make_unique<fake::Page>(kAllowedPage);
    object = open(*page);
    ASSERT_NE(object, nullptr);
    fake::takeException();
  }

  void TearDown() override {
    close(*page, object);
    pcsc_double::reset();
  }

  // Embeds the plug-in in the page; the browser's reference to the object.
  NPObject* open(fake::Page& p) {
    char mime[] = "application/kel-webatm-plugin";
    if (funcs.newp(mime, &p.npp, 1, 0, nullptr, nullptr, nullptr) != NPERR_NO_ERROR) return nullptr;
    NPObject* o = nullptr;
    if (funcs.getvalue(&p.npp, NPPVpluginScriptableNPObject, &o) != NPERR_NO_ERROR) return nullptr;
    return o;
  }
  // Releases the object before destroying its instance. A null object is accepted because TearDown
  // also runs when SetUp failed to open one.
  void close(fake::Page& p, NPObject* o) {
    if (o) fake::table().releaseobject(o);
    funcs.destroy(&p.npp, nullptr);
  }

  static NPIdentifier id(const char* name) { return fake::table().getstringidentifier(name); }
  // Borrows the characters of s, which must outlive the call. Never pass the result to
  // fake::release: the text is not from the browser's allocator, so memfree would abort.
  static NPVariant text(const char* s) {
    NPVariant v;
    STRINGN_TO_NPVARIANT(s, static_cast<uint32_t>(std::strlen(s)), v);
    return v;
  }
  static NPVariant number(double d) {
    NPVariant v;
    v.type = NPVariantType_Double;
    v.value.doubleValue = d;
    return v;
  }
  static NPVariant int32(int32_t n) {
    NPVariant v;
    INT32_TO_NPVARIANT(n, v);
    return v;
  }

  // Calls a method the way script does; the browser owns (and here frees) the result.
  struct Answer {
    // status is filled only for an Int32 result and text only for a string; check type to tell a
    // real 0 or empty text from the defaults.
    bool ok = false;
    NPVariantType type = NPVariantType_Void;
    int32_t status = 0;
    std::string text;
  };
  Answer call(NPObject* o, const char* method, std::vector<NPVariant> args = {}) {
    NPVariant result;
    // Starting as void means that a call which fails without writing a result leaves nothing to
    // free.
    VOID_TO_NPVARIANT(result);
    Answer a;
    a.ok = o->_class->invoke(o, id(method), args.data(), static_cast<uint32_t>(args.size()), &result);
    return collect(a, result);
  }
  Answer call(const char* method, std::vector<NPVariant> args = {}) { return call(object, method, std::move(args)); }
  Answer get(NPObject* o, const char* property) {
    NPVariant result;
    VOID_TO_NPVARIANT(result);
    Answer a;
    a.ok = o->_class->getProperty(o, id(property), &result);
    return collect(a, result);
  }
  Answer get(const char* property) { return get(object, property); }
  bool set(NPObject* o, const char* property, NPVariant value) {
    return o->_class->setProperty(o, id(property), &value);
  }
  bool set(const char* property, NPVariant value) { return set(object, property, value); }
  bool set(const char* property, const std::string& value) { return set(property, text(value.c_str())); }

  static Answer collect(Answer a, NPVariant& result) {
    a.type = result.type;
    if (result.type == NPVariantType_Int32) a.status = result.value.intValue;
    if (result.type == NPVariantType_String)
      a.text.assign(result.value.stringValue.UTF8Characters, result.value.stringValue.UTF8Length);
    // The text has been copied by now; releasing earlier would leave it pointing at freed memory.
    fake::release(result);
    return a;
  }

  // Static because NP_Initialize fills it once per suite, before any fixture object exists.
  static inline NPPluginFuncs funcs = {};
  std::unique_ptr<fake::Page> page;
  NPObject* object = nullptr;
};
