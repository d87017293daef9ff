// One page's conversation with the host: the browser's "open" with the
// page's origin, then requests by id, each answered in order.
//
//   {"open": {"origin": "https://bank.example", "top": "https://bank.example"}}
//                                                     -> {"ready": {"protocol": 1, "host": "1.0.0", "module": "1.0.0"}}
//   {"id": 1, "call": "ConnectCard", "args": []}      -> {"id": 1, "value": 0}
//   {"id": 2, "get": "ErrorInfo"}                     -> {"id": 2, "value": "..."}
//   {"id": 3, "set": "Amount", "value": "1500"}       -> {"id": 3, "value": null}
//   {"id": 4, "has": "TAC"}                           -> {"id": 4, "value": {"method": false, "property": true}}
//   {"id": 5, "batch": [{"get": "CardNo"}, ...]}      -> {"id": 5, "value": [{"value": "..."}, {"error": {...}}]}
//   a refusal: {"id": N, "error": {"name": "refused", "message": "KEL WebATM: ..."}}
//
// Once the page is open, the host tells it of its readers by itself (card_events.h):
//                                                     <- {"event": {"name": "cardremoved", "reader": "..."}}
//
// "top" is the origin of the tab's top-level page (absent: the page is the
// top-level page). Both must be allowed: a bank's page framed by another
// site is refused. A refused page is answered before the module is loaded,
// with no page instance made; the host then ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "page_instance.h"

namespace bridge {

inline constexpr int kProtocol = 1;
inline constexpr std::size_t kMaxBatch = 256;
inline constexpr std::size_t kMaxOriginBytes = 2048;

// Whether the settings let this origin use the card.
using OriginCheck = std::function<bool(const std::string& origin)>;
// Whether the settings let some page of site (a domain origin is under) use the card.
using SiteCheck = std::function<bool(const std::string& origin, const std::string& site)>;
// The module, loaded when an allowed page opens; nullptr with the reason.
using ModuleSource = std::function<const PluginModule*(std::string* error)>;

// What a page reads when the host cannot serve it: nothing of the settings,
// the module or the host, but what to do. The extension keeps a refusal and
// a missing set-up for a minute, so the texts say so (its own copies in
// background.js are the same).
inline constexpr const char* kRefusedPage =
    "KEL WebATM: this page may not use the card. If it should, fix the allowed domain in the card program's "
    "settings, then reload the page (after a minute: this answer is kept that long).";
inline constexpr const char* kNoSettingsPage =
    "KEL WebATM: the card program is not set up on this computer. Fix its settings (webatm doctor says what is "
    "missing), then reload the page (after a minute: this answer is kept that long).";
inline constexpr const char* kNoModulePage = "the card program cannot load the card module";

class Conversation {
 public:
  Conversation(ModuleSource module, OriginCheck allowed, SiteCheck siteAllowed = {})
      : module_(std::move(module)), allowed_(std::move(allowed)), siteAllowed_(std::move(siteAllowed)) {}
  Conversation(const PluginModule& module, OriginCheck allowed)
      : Conversation([&module](std::string*) { return &module; }, std::move(allowed)) {}

  // The reply to one message (a JSON text).
  std::string handle(const std::string& body);
  // The reply to a message that was too large to read.
  static std::string tooLarge(std::size_t declared);
  // A message of the host's own, not an answer to a request.
  static std::string hostError(const std::string& name, const std::string& message);
  // The page's origin (or its top-level page's) was refused: nothing more is served.
  bool refused() const { return refused_; }
  // The module could not be loaded for the page (why: moduleError()): nothing more is served.
  bool failed() const { return !moduleError_.empty(); }
  const std::string& moduleError() const { return moduleError_; }
  // The module serving the open page; nullptr while no page is open.
  const PluginModule* servingModule() const { return page_ ? serving_ : nullptr; }

 private:
  nlohmann::json open(const nlohmann::json& request);
  nlohmann::json run(const nlohmann::json& request, bool inBatch);

  ModuleSource module_;
  OriginCheck allowed_;
  SiteCheck siteAllowed_;
  bool refused_ = false;
  std::string moduleError_;
  std::unique_ptr<PageInstance> page_;
  const PluginModule* serving_ = nullptr;
};

// Any JSON value as text; bytes that are not UTF-8 come out replaced.
std::string toText(const nlohmann::json& value);

}  // namespace bridge
