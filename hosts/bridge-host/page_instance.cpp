/*
 * Loads the plug-in module, obtains one page's scriptable object from it and passes calls, reads
 * and writes to that object by name. PluginModule::load must succeed before PageInstance::open;
 * until open succeeds object_ is null and every name is refused as unknown. The three operations
 * share one course: check the name, convert any JSON input to variants, clear the old exception,
 * go through the browser's table, and turn the result or the new exception into an Outcome. The
 * module must outlive the instance, whose destructor still calls its functions.
 */
#include "page_instance.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace bridge {
namespace {

constexpr const char* kMimeType = "application/kel-webatm-plugin";
constexpr uint16_t kEmbedMode = 1;  // NP_EMBED: an <embed> in a page

NPIdentifier idOf(const std::string& name) { return browserTable().getstringidentifier(name.c_str()); }

// The variants point into the JSON values, which outlive the call; the module
// copies what it keeps.
bool toVariant(const nlohmann::json& value, NPVariant* out) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    // The length goes along with the pointer, so a zero byte inside the text does not end it.
    STRINGN_TO_NPVARIANT(text.data(), static_cast<uint32_t>(text.size()), *out);
    return true;
  }
  if (value.is_boolean()) {
    out->type = NPVariantType_Bool;
    out->value.boolValue = value.get<bool>();
    return true;
  }
  if (value.is_null()) {
    out->type = NPVariantType_Null;
    out->value.objectValue = nullptr;
    return true;
  }
  if (value.is_number()) {
    // Scripts hand whole numbers in the int32 range over as int32s.
    const double d = value.get<double>();
    // Both 3 and 3.0 become the int32 3, while 2.5 and 2147483648 stay doubles. The range is
    // tested before the cast because converting a double that does not fit is undefined.
    if (std::isfinite(d) && d == std::trunc(d) && d >= INT32_MIN && d <= INT32_MAX) {
      INT32_TO_NPVARIANT(static_cast<int32_t>(d), *out);
    } else {
      out->type = NPVariantType_Double;
      out->value.doubleValue = d;
    }
    return true;
  }
  // Arrays and objects end here; call and set answer them with "bad-request".
  return false;
}

// Takes the value out of a result variant and releases it.
nlohmann::json fromVariant(NPVariant& v) {
  nlohmann::json out;
  switch (v.type) {
    case NPVariantType_Bool:
      out = v.value.boolValue;
      break;
    case NPVariantType_Int32:
      out = v.value.intValue;
      break;
    case NPVariantType_Double:
      out = v.value.doubleValue;
      break;
    case NPVariantType_String: {
      // A null pointer reads as an empty text, whatever length stands beside it.
      const auto& s = v.value.stringValue;
      // Bytes that are not UTF-8 are replaced when the reply is written.
      out = std::string(s.UTF8Characters ? s.UTF8Characters : "", s.UTF8Characters ? s.UTF8Length : 0);
      break;
    }
    default:  // void, null, objects: nothing a page could use
      out = nullptr;
      break;
  }
  // Must follow the copy into out, since the release frees the string's bytes.
  releaseVariant(v);
  return out;
}

// What the module said when it refused, or a word of our own.
Refusal refusalAfterFailure(const std::string& fallbackName, const std::string& fallbackMessage) {
  std::string message;
  // The callers empty the record just before the operation, so a message found here belongs to it.
  if (takeException(&message)) return {"refused", message};
  return {fallbackName, fallbackMessage};
}

}  // namespace

PluginModule::~PluginModule() {
  // Null unless load succeeded, so NP_Shutdown runs only for an initialized module.
  if (shutdown_) shutdown_();
  // The module stays mapped until exit: its atexit handlers and the card
  // layer's state live there.
}

bool PluginModule::load(const std::string& path, std::string* error) {
  // RTLD_NOW makes unresolved functions fail here, with a reason to report, instead of at some
  // later call; RTLD_LOCAL keeps the module's symbols out of the lookup for libraries loaded
  // afterwards.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* reason = dlerror();
    *error = path + ": " + (reason ? reason : "cannot load");
    return false;
  }
  using InitializeFn = NPError (*)(NPNetscapeFuncs*, NPPluginFuncs*);
  auto initialize = reinterpret_cast<InitializeFn>(dlsym(handle_, "NP_Initialize"));
  shutdown_ = reinterpret_cast<NPError (*)()>(dlsym(handle_, "NP_Shutdown"));
  if (!initialize || !shutdown_) {
    *error = path + ": not a plug-in module (no NP_Initialize or NP_Shutdown)";
    // Keeps the destructor from shutting down a module that was never initialized.
    shutdown_ = nullptr;
    return false;
  }
  if (auto version = reinterpret_cast<const char* (*)()>(dlsym(handle_, "KelWebAtmVersion")))
    version_ = version() ? version() : "";
  watchReaders_ = reinterpret_cast<KelWebAtmWatchReadersFn>(dlsym(handle_, "KelWebAtmWatchReaders"));
  stopWatchingReaders_ = reinterpret_cast<KelWebAtmStopWatchingReadersFn>(dlsym(handle_, "KelWebAtmStopWatchingReaders"));
  // A watch that could not be stopped is not offered at all, because CardEvents calls the stop
  // function without a check of its own.
  if (!stopWatchingReaders_) watchReaders_ = nullptr;
  functions_ = {};
  functions_.size = sizeof functions_;
  const NPError result = initialize(&browserTable(), &functions_);
  // PageInstance calls these three entries without testing them, so a module lacking one is turned
  // down here.
  if (result != NPERR_NO_ERROR || !functions_.newp || !functions_.destroy || !functions_.getvalue) {
    *error = path + ": NP_Initialize failed (" + std::to_string(result) + ")";
    shutdown_ = nullptr;
    return false;
  }
  return true;
}

PageInstance::~PageInstance() {
  // The object is released while its instance still exists, as it may depend on what NPP_Destroy
  // takes down.
  if (object_) browserTable().releaseobject(object_);
  if (created_) module_.functions().destroy(&npp_, nullptr);
}

bool PageInstance::open(const std::string& href, const std::string& topHref, std::string* error) {
  // Filled in before newp runs: npp_ already points to page_, so the module can ask for the page's
  // address during its creation.
  page_.href = href;
  page_.topHref = topHref;
  char type[64];
  // NPP_New takes non-const text, hence the writable copies. The instance gets a single attribute,
  // type, with the same value as the MIME type.
  std::strncpy(type, kMimeType, sizeof type - 1);
  type[sizeof type - 1] = '\0';
  char typeName[] = "type";
  char* argn[] = {typeName};
  char* argv[] = {type};
  const NPError created = module_.functions().newp(type, &npp_, kEmbedMode, 1, argn, argv, nullptr);
  if (created != NPERR_NO_ERROR) {
    *error = "the module refused the page instance (" + std::to_string(created) + ")";
    return false;
  }
  // Set before the object is asked for, so that the destructor also destroys an instance that gave
  // none.
  created_ = true;
  NPObject* object = nullptr;
  if (module_.functions().getvalue(&npp_, NPPVpluginScriptableNPObject, &object) != NPERR_NO_ERROR || !object) {
    *error = "the module gave no scriptable object";
    return false;
  }
  object_ = object;
  return true;
}

bool PageInstance::hasMethod(const std::string& name) {
  return object_ && browserTable().hasmethod(&npp_, object_, idOf(name));
}

bool PageInstance::hasProperty(const std::string& name) {
  return object_ && browserTable().hasproperty(&npp_, object_, idOf(name));
}

Outcome PageInstance::call(const std::string& name, const nlohmann::json& args) {
  if (!hasMethod(name)) return Outcome::refused("unknown-method", "no method named " + name);
  // Expects args to be an array; a JSON null has size 0 and so means no arguments.
  std::vector<NPVariant> variants(args.size());
  for (std::size_t i = 0; i < args.size(); ++i)
    if (!toVariant(args[i], &variants[i]))
      return Outcome::refused("bad-request", "argument " + std::to_string(i) + " of " + name +
                                                 " is not a text, a number, true, false or null");
  NPVariant result;
  // Stays void if the module sets no result, and the page then gets null.
  VOID_TO_NPVARIANT(result);
  std::string ignored;
  // Drops an exception left from earlier, which a failure below would otherwise report as its own.
  takeException(&ignored);
  if (!browserTable().invoke(&npp_, object_, idOf(name), variants.data(), static_cast<uint32_t>(variants.size()),
                             &result)) {
    const Refusal r = refusalAfterFailure("failed", name + " failed in the module");
    return Outcome::refused(r.name, r.message);
  }
  return Outcome::of(fromVariant(result));
}

Outcome PageInstance::get(const std::string& name) {
  if (!hasProperty(name)) return Outcome::refused("unknown-property", "no property named " + name);
  NPVariant result;
  VOID_TO_NPVARIANT(result);
  std::string ignored;
  takeException(&ignored);
  if (!browserTable().getproperty(&npp_, object_, idOf(name), &result)) {
    const Refusal r = refusalAfterFailure("failed", name + " could not be read");
    return Outcome::refused(r.name, r.message);
  }
  return Outcome::of(fromVariant(result));
}

Outcome PageInstance::set(const std::string& name, const nlohmann::json& value) {
  if (!hasProperty(name)) return Outcome::refused("unknown-property", "no property named " + name);
  NPVariant variant;
  if (!toVariant(value, &variant))
    return Outcome::refused("bad-request", "the value of " + name + " is not a text, a number, true, false or null");
  std::string ignored;
  takeException(&ignored);
  // The variant is not released afterwards: its text is borrowed from value, and releaseVariant is
  // for results the module handed over.
  if (!browserTable().setproperty(&npp_, object_, idOf(name), &variant)) {
    const Refusal r = refusalAfterFailure("failed", name + " could not be written");
    return Outcome::refused(r.name, r.message);
  }
  // A write has no result, so success is told as null.
  return Outcome::of(nullptr);
}

}  // namespace bridge
