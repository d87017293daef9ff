// The module loaded as a browser loads it, and the one page instance of this
// process with its scriptable object: calls, reads and writes by name.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "browser_side.h"
#include "npapi.h"
#include "reader_watch_entry.h"

namespace bridge {

// A failure by name ("refused", "unknown-method", ...) and its message; the
// message is the module's own when it raised one.
struct Refusal {
  std::string name;
  std::string message;
};

// Either a value or a refusal.
struct Outcome {
  nlohmann::json value;
  bool ok = true;
  Refusal refusal;

  static Outcome of(nlohmann::json v) { return {std::move(v), true, {}}; }
  static Outcome refused(std::string name, std::string message) {
    return {nullptr, false, {std::move(name), std::move(message)}};
  }
};

class PluginModule {
 public:
  PluginModule() = default;
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;
  ~PluginModule();

  // dlopen()s the module and runs NP_Initialize with the host's table;
  // false with the reason.
  bool load(const std::string& path, std::string* error);
  const NPPluginFuncs& functions() const { return functions_; }
  // The product version the module says it was built as; "" for a module
  // older than that.
  const std::string& version() const { return version_; }
  // The module's readers' watch; nullptr for a module without one.
  KelWebAtmWatchReadersFn watchReaders() const { return watchReaders_; }
  KelWebAtmStopWatchingReadersFn stopWatchingReaders() const { return stopWatchingReaders_; }

 private:
  void* handle_ = nullptr;
  KelWebAtmWatchReadersFn watchReaders_ = nullptr;
  KelWebAtmStopWatchingReadersFn stopWatchingReaders_ = nullptr;
  NPError (*shutdown_)() = nullptr;
  NPPluginFuncs functions_{};
  std::string version_;
};

class PageInstance {
 public:
  explicit PageInstance(const PluginModule& module) : module_(module) {}
  PageInstance(const PageInstance&) = delete;
  PageInstance& operator=(const PageInstance&) = delete;
  ~PageInstance();

  // NPP_New for a page whose location.href reads `href` and whose
  // top.location.href reads `topHref`, and the scriptable object.
  bool open(const std::string& href, const std::string& topHref, std::string* error);
  bool isOpen() const { return object_ != nullptr; }

  Outcome call(const std::string& name, const nlohmann::json& args);
  Outcome get(const std::string& name);
  Outcome set(const std::string& name, const nlohmann::json& value);
  bool hasMethod(const std::string& name);
  bool hasProperty(const std::string& name);

 private:
  const PluginModule& module_;
  PageRecord page_;
  NPP_t npp_{nullptr, &page_};
  bool created_ = false;
  NPObject* object_ = nullptr;
};

}  // namespace bridge
