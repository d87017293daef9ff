/*
 * Turns one JSON message from the browser into one JSON reply. handle parses the text, passes it
 * to open or run, then wipes the parsed request and limits the size of the answer. open creates
 * the page instance that serves this conversation; until it has, run answers not-open. A refused
 * origin or a module that failed to load is remembered in the object, so a later open gets the
 * same refusal without a new check.
 */
#include "requests.h"

#include "message_frames.h"

namespace bridge {
namespace {

using nlohmann::json;

json failure(const std::string& name, const std::string& message) {
  // nlohmann::json reads a braced list of pairs that each start with a string as an object, so
  // this gives {"error": {"name": ..., "message": ...}}.
  return {{"error", {{"name", name}, {"message", message}}}};
}

json failure(const Refusal& r) { return failure(r.name, r.message); }

json answer(const Outcome& o) { return o.ok ? json{{"value", o.value}} : failure(o.refusal); }

// Accepts 1 to 64 ASCII letters, digits or underscores; 65 characters are refused. The type is
// tested first because get_ref throws on a value that is not a string.
bool validName(const json& name) {
  if (!name.is_string()) return false;
  const auto& text = name.get_ref<const std::string&>();
  if (text.empty() || text.size() > 64) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// An origin as the browser writes it: printable ASCII, no blanks.
bool validOrigin(const std::string& origin) {
  if (origin.empty() || origin.size() > kMaxOriginBytes) return false;
  // Bytes above 127 fail whether char is signed or not: signed they are negative and so below the
  // blank, unsigned they lie above '~'.
  for (char c : origin)
    if (c <= ' ' || c > '~') return false;
  return true;
}

// Arguments may hold a PIN: they do not outlive the call.
void wipeStrings(json& value) {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    // Writes through a volatile pointer must be carried out; plain ones could be optimized away,
    // as the text is not read again.
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  } else if (value.is_array() || value.is_object()) {
    for (auto& item : value) wipeStrings(item);
  }
}

}  // namespace

// The indent of -1 keeps the text on one line. Without the replace handler, dump throws on a
// string that is not valid UTF-8.
std::string toText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string Conversation::tooLarge(std::size_t declared) {
  json reply = failure("too-large", "a message of " + std::to_string(declared) + " bytes; the limit is " +
                                        std::to_string(kMaxRequestBytes));
  reply["id"] = nullptr;
  return toText(reply);
}

std::string Conversation::hostError(const std::string& name, const std::string& message) {
  return toText(failure(name, message));
}

std::string Conversation::handle(const std::string& body) {
  // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
  // test catches.
  json request = json::parse(body, nullptr, false);
  if (request.is_discarded() || !request.is_object()) {
    json reply = failure("bad-request", "a message must be one JSON object");
    reply["id"] = nullptr;
    return toText(reply);
  }
  json reply;
  if (request.contains("open")) {
    reply = open(request);
  } else {
    reply = run(request, false);
    // The id goes back with its type, 7 as 7 and "7" as "7"; an absent id or one of another type
    // becomes null.
    reply["id"] = request.contains("id") && (request["id"].is_number() || request["id"].is_string())
                      ? request["id"]
                      : json(nullptr);
  }
  // run reads the arguments straight from request, so the wipe has to wait until it has returned.
  wipeStrings(request);
  std::string text = toText(reply);
  if (text.size() > kMaxReplyBytes) {
    json small = failure("too-large", "the answer exceeds what the browser takes from a host");
    small["id"] = reply.contains("id") ? reply["id"] : json(nullptr);
    text = toText(small);
  }
  return text;
}

json Conversation::open(const json& request) {
  if (refused_) return failure("refused", kRefusedPage);
  if (failed()) return failure("no-module", kNoModulePage);
  if (page_) return failure("already-open", "this host serves one page; it is open already");
  const json& open = request["open"];
  auto originAt = [&open](const char* key) -> const std::string* {
    // contains comes first because operator[] on a const object must not be asked for an absent
    // key.
    if (!open.contains(key) || !open[key].is_string() || !validOrigin(open[key].get_ref<const std::string&>()))
      return nullptr;
    return &open[key].get_ref<const std::string&>();
  };
  const std::string* origin = open.is_object() ? originAt("origin") : nullptr;
  if (!origin) return failure("bad-request", "open needs the page's origin");
  // A top that is present but malformed, null included, is an error and does not fall back to the
  // page's own origin.
  const std::string* top = open.contains("top") ? originAt("top") : origin;
  if (!top) return failure("bad-request", "open's top is the top-level page's origin");
  if (!allowed_(*origin) || !allowed_(*top)) {
    refused_ = true;
    json reply = failure("refused", kRefusedPage);
    // For the extension, which holds back a site's hosts after a refusal:
    // a site with allowed pages is the bank's, whose other pages it must not
    // hold back. The page is told nothing of it.
    if (siteAllowed_ && open.contains("site") && open["site"].is_string())
      reply["error"]["siteAllowed"] = siteAllowed_(*origin, open["site"].get<std::string>());
    return reply;
  }
  std::string error;
  const PluginModule* module = module_(&error);
  if (!module) {
    // failed() tests for a non-empty text, so a load failure that came without a reason is given
    // one here.
    moduleError_ = error.empty() ? "cannot load the module" : error;
    return failure("no-module", kNoModulePage);
  }
  // The instance is held locally until it has opened. If that fails it is destroyed and page_
  // stays null, so another open may try again.
  auto page = std::make_unique<PageInstance>(*module);
  // The module reads the page's address as location.href, and the top-level
  // page's as top.location.href; the origins the browser gave are all it gets.
  if (!page->open(*origin, *top, &error)) return failure("no-page", error);
  page_ = std::move(page);
  serving_ = module;
  return {{"ready", {{"protocol", kProtocol}, {"host", KELWEBATM_VERSION}, {"module", module->version()}}}};
}

// Keys are tried in the order call, get, set, has, batch and the first one present decides: a
// request with both call and get runs only the call.
json Conversation::run(const json& request, bool inBatch) {
  if (!request.is_object()) return failure("bad-request", "a batch item must be a JSON object");
  if (!page_) return failure("not-open", "no page is open in this host");
  if (request.contains("call")) {
    const json& name = request["call"];
    if (!validName(name)) return failure("bad-request", "call needs a method name");
    static const json kNoArgs = json::array();
    // Both branches are const lvalues, so args is a reference and the arguments are not copied
    // here.
    const json& args = request.contains("args") ? request["args"] : kNoArgs;
    if (!args.is_array() || args.size() > 8) return failure("bad-request", "args must be a list of at most 8");
    return answer(page_->call(name.get<std::string>(), args));
  }
  if (request.contains("get")) {
    if (!validName(request["get"])) return failure("bad-request", "get needs a property name");
    return answer(page_->get(request["get"].get<std::string>()));
  }
  if (request.contains("set")) {
    if (!validName(request["set"])) return failure("bad-request", "set needs a property name");
    if (!request.contains("value")) return failure("bad-request", "set needs a value");
    return answer(page_->set(request["set"].get<std::string>(), request["value"]));
  }
  if (request.contains("has")) {
    if (!validName(request["has"])) return failure("bad-request", "has needs a name");
    const std::string name = request["has"].get<std::string>();
    return {{"value", {{"method", page_->hasMethod(name)}, {"property", page_->hasProperty(name)}}}};
  }
  if (request.contains("batch")) {
    if (inBatch) return failure("bad-request", "a batch cannot hold a batch");
    const json& items = request["batch"];
    if (!items.is_array() || items.size() > kMaxBatch)
      return failure("bad-request", "batch must be a list of at most " + std::to_string(kMaxBatch));
    json results = json::array();
    // A failed item leaves its error in its own slot and the rest still run, so results line up
    // with items: [{"get": "CardNo"}, 5] gives two results, the second a bad-request.
    for (const json& item : items) results.push_back(run(item, true));
    return {{"value", std::move(results)}};
  }
  return failure("bad-request", "a request is one of call, get, set, has, batch");
}

}  // namespace bridge
