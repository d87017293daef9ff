// The scriptable object through the plug-in entry: any sequence of calls,
// reads, writes and queries, by any name, with arguments of any variant type
// and content, from an allowed page, a foreign one or one without an address.
//
// Input: one byte of session flags (bits 0-3 as in the MainFun target, bits
// 4-5 the page), then steps: an operation byte, a name byte (a known name,
// changed by its high bits), an argument count and the arguments (a type
// byte, then its content: four bytes of a number, or a length and text).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_browser.h"
#include "fuzz_support.h"
#include "method_table.h"
#include "np_entry.h"
#include "property_table.h"
#include "tk_headless.h"

namespace {

NPPluginFuncs g_funcs;
std::vector<std::string> g_names;

const char* const kPages[] = {"https://www.bank.example/webatm/index.html", "https://evil.example/bank.example/",
                              "http://bank.example/", "https://bank.example/"};

// A known name, or one a page could mistype: letter case flipped, a letter
// added or cut (a bounded set, as the browser keeps every name it was given).
std::string nameOf(uint8_t b) {
  std::string name = g_names[b % g_names.size()];
  switch (b >> 6) {
    case 1: name[0] = static_cast<char>(name[0] ^ 0x20); break;
    case 2: name += 'x'; break;
    case 3: name.pop_back(); break;
  }
  return name;
}

// Arguments as a browser hands them: text in the browser's memory, not
// zero-terminated.
struct Args {
  std::vector<NPVariant> values;
  ~Args() {
    for (auto& v : values)
      if (v.type == NPVariantType_String) std::free(const_cast<NPUTF8*>(v.value.stringValue.UTF8Characters));
  }
};

void readArg(fuzz::Input& in, NPObject* self, Args& args) {
  NPVariant v;
  VOID_TO_NPVARIANT(v);
  const uint8_t type = in.byte();
  auto number = [&] {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n = n << 8 | in.byte();
    return n;
  };
  switch (type % 7) {
    case 0: VOID_TO_NPVARIANT(v); break;
    case 1: v.type = NPVariantType_Null; break;
    case 2:
      v.type = NPVariantType_Bool;
      v.value.boolValue = in.byte() & 1;
      break;
    case 3: INT32_TO_NPVARIANT(static_cast<int32_t>(number()), v); break;
    case 4: {
      uint64_t bits = static_cast<uint64_t>(number()) << 32 | number();
      double d;
      std::memcpy(&d, &bits, sizeof d);
      v.type = NPVariantType_Double;
      v.value.doubleValue = d;
      break;
    }
    case 5: {
      const std::size_t n = in.byte();
      char* text = static_cast<char*>(std::malloc(n ? n : 1));
      for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>(in.byte());
      STRINGN_TO_NPVARIANT(text, static_cast<uint32_t>(n), v);
      break;
    }
    case 6: OBJECT_TO_NPVARIANT(self, v); break;
  }
  args.values.push_back(v);
}

void step(fuzz::Input& in, NPObject* o) {
  const uint8_t op = in.byte();
  const NPIdentifier id = fake::table().getstringidentifier(nameOf(in.byte()).c_str());
  Args args;
  const uint8_t count = op >> 4;
  for (uint8_t i = 0; i < count; ++i) readArg(in, o, args);
  NPVariant result;
  VOID_TO_NPVARIANT(result);
  NPClass* c = o->_class;
  const uint32_t n = static_cast<uint32_t>(args.values.size());
  switch (op % 9) {
    case 0: c->invoke(o, id, args.values.data(), n, &result); break;
    case 1: c->getProperty(o, id, &result); break;
    case 2:
      if (n) c->setProperty(o, id, &args.values[0]);
      break;
    case 3: c->hasMethod(o, id); break;
    case 4: c->hasProperty(o, id); break;
    case 5:
      if (c->invokeDefault) c->invokeDefault(o, args.values.data(), n, &result);
      break;
    case 6:
      if (c->enumerate) {
        NPIdentifier* ids = nullptr;
        uint32_t idCount = 0;
        if (c->enumerate(o, &ids, &idCount)) fake::table().memfree(ids);
      }
      break;
    case 7:
      if (c->construct) c->construct(o, args.values.data(), n, &result);
      break;
    case 8:
      if (c->removeProperty) c->removeProperty(o, id);
      break;
  }
  fake::release(result);
  fake::takeException();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::useBankSettings();
  for (const auto& m : kMethods)
    if (m.page) g_names.emplace_back(m.page);
  for (const auto& p : kProperties)
    if (p.page != kNoAccess) g_names.emplace_back(p.name);
  if (NP_Initialize(&fake::table(), &g_funcs) != NPERR_NO_ERROR) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t flags = in.byte();
  fuzz::CardSession session(fuzz::CardSession::optionsFrom(flags));
  session.ui().pressButtonIndex(20, 0);
  session.ui().pressButtonIndex(40, 1);
  const std::size_t liveBefore = fake::memory().live.size();
  {
    fake::setHrefReadable((flags >> 4 & 3) != 3);
    fake::Page page(kPages[flags >> 4 & 3]);
    char mime[] = "application/kel-webatm-plugin";
    if (g_funcs.newp(mime, &page.npp, 1, 0, nullptr, nullptr, nullptr) != NPERR_NO_ERROR) std::abort();
    NPObject* object = nullptr;
    if (g_funcs.getvalue(&page.npp, NPPVpluginScriptableNPObject, &object) == NPERR_NO_ERROR && object) {
      for (int n = 0; !in.empty() && n < 64; ++n) {
        try {
          step(in, object);
        } catch (const tk::headless::Stalled&) {
          // A window nobody answers: the headless stand-in's end.
        } catch (const std::logic_error& e) {
          if (std::string(e.what()).rfind("headless:", 0) != 0) throw;
        }
      }
      fake::table().releaseobject(object);
    }
    g_funcs.destroy(&page.npp, nullptr);
    fake::setHrefReadable(true);
  }
  // The module hands back all the browser memory it took.
  if (fake::memory().live.size() != liveBefore) {
    std::fprintf(stderr, "browser memory: %zu blocks before, %zu after\n", liveBefore, fake::memory().live.size());
    std::abort();
  }
  return 0;
}
