// One page's conversation with the host: the browser's "open" with the
// page's origin, then requests by id, each answered in order.
//
//   {"open": {"origin": "https://bank.example"}}      -> {"ready": {"protocol": 1, "host": "1.0.0", "module": "1.0.0"}}
//   {"id": 1, "call": "ConnectCard", "args": []}      -> {"id": 1, "value": 0}
//   {"id": 2, "get": "ErrorInfo"}                     -> {"id": 2, "value": "..."}
//   {"id": 3, "set": "Amount", "value": "1500"}       -> {"id": 3, "value": null}
//   {"id": 4, "has": "TAC"}                           -> {"id": 4, "value": {"method": false, "property": true}}
//   {"id": 5, "batch": [{"get": "CardNo"}, ...]}      -> {"id": 5, "value": [{"value": "..."}, {"error": {...}}]}
//   a refusal: {"id": N, "error": {"name": "refused", "message": "KEL WebATM: ..."}}
//
// An origin the settings do not allow is refused at "open" with no page
// instance made; the host then ends.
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

// What a refused page reads: the module's own words, nothing of the settings.
inline constexpr const char* kRefusedPage = "KEL WebATM: this page may not use the card";

class Conversation {
 public:
  Conversation(const PluginModule& module, OriginCheck allowed) : module_(module), allowed_(std::move(allowed)) {}

  // The reply to one message (a JSON text).
  std::string handle(const std::string& body);
  // The reply to a message that was too large to read.
  static std::string tooLarge(std::size_t declared);
  // A message of the host's own, not an answer to a request.
  static std::string hostError(const std::string& name, const std::string& message);
  // The page's origin was refused: nothing more is served.
  bool refused() const { return refused_; }

 private:
  nlohmann::json open(const nlohmann::json& request);
  nlohmann::json run(const nlohmann::json& request, bool inBatch);

  const PluginModule& module_;
  OriginCheck allowed_;
  bool refused_ = false;
  std::unique_ptr<PageInstance> page_;
};

// Any JSON value as text; bytes that are not UTF-8 come out replaced.
std::string toText(const nlohmann::json& value);

}  // namespace bridge
