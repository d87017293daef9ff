#include "bank_commands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <iterator>
#include <stdexcept>

#include "bank_checks.h"
#include "secure_wipe.h"
#include "settings.h"

namespace bank_side {

namespace {

using nlohmann::json;

// Bad input: the command ends with status 2 and this text.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string text(const json& in, const char* name, std::size_t exactSize = 0) {
  if (!in.contains(name)) throw InputError(std::string("\"") + name + "\" is missing");
  if (!in[name].is_string()) throw InputError(std::string("\"") + name + "\" must be a string");
  std::string value = in[name].get<std::string>();
  if (exactSize && value.size() != exactSize)
    throw InputError(std::string("\"") + name + "\" must be " + std::to_string(exactSize) + " characters, not " +
                     std::to_string(value.size()));
  return value;
}

std::optional<std::string> optionalText(const json& in, const char* name, std::size_t exactSize = 0) {
  if (!in.contains(name) || in[name].is_null()) return std::nullopt;
  return text(in, name, exactSize);
}

std::string upperHexText(const json& in, const char* name) {
  std::string value = text(in, name);
  if (value.empty() || value.size() % 2 || value.find_first_not_of("0123456789ABCDEF") != std::string::npos)
    throw InputError(std::string("\"") + name + "\" must be upper-case hex digits");
  return value;
}

// The key pool and the head: given in the input, else from its settings
// file, else from the default settings file.
struct Shared {
  std::string pool;
  std::string head;
  ~Shared() { wipe::secureWipe(pool.data(), pool.size()); }
};

Shared sharedValues(const json& in, const std::string& defaultSettings) {
  Shared s;
  const std::string path = optionalText(in, "settings").value_or(defaultSettings);
  std::optional<std::string> pool = optionalText(in, "pool");
  std::optional<std::string> head = optionalText(in, "head");
  if ((!pool || !head) && path.empty())
    throw InputError("no key pool: give \"pool\" and \"head\", or \"settings\" (a settings file)");
  if (!pool || !head) {
    conf::Settings file = conf::readFile(path);
    if (!pool && !file.key_pool) throw InputError("settings " + path + ": no valid key_pool");
    if (!head && !file.session_key_head) throw InputError("settings " + path + ": no valid session_key_head");
    if (!pool) pool = file.key_pool;
    if (!head) head = file.session_key_head;
    if (file.key_pool) wipe::secureWipe(file.key_pool->data(), file.key_pool->size());
  }
  if (head->size() != 3) throw InputError("\"head\" must be 3 characters");
  s.pool = *pool;
  s.head = *head;
  wipe::secureWipe(pool->data(), pool->size());
  return s;
}

std::string sessionKeyOf(const json& in) {
  std::string key = text(in, "sessionKey", 16);
  if (key.find('\0') != std::string::npos) throw InputError("\"sessionKey\" must hold no zero character");
  return key;
}

json verdict(const Mismatches& mismatches) {
  json out{{"ok", mismatches.empty()}};
  out["mismatches"] = mismatches;
  return out;
}

json drawIndexCommand(const json&, const std::string&) {
  const std::string nono = drawIndex();
  if (nono.empty()) throw std::runtime_error("the system's random source failed");
  return {{"nono", nono}};
}

json sessionKeyCommand(const json& in, const std::string& defaultSettings) {
  const Shared shared = sharedValues(in, defaultSettings);
  std::string nono = optionalText(in, "nono").value_or("");
  if (nono.empty() && (nono = drawIndex()).empty()) throw std::runtime_error("the system's random source failed");
  std::string key = in.contains("sessionKey") ? sessionKeyOf(in) : drawSessionKey(shared.head);
  if (key.empty()) throw std::runtime_error("the system's random source failed");
  if (key.compare(0, 3, shared.head) != 0) throw InputError("\"sessionKey\" must begin with the head \"" + shared.head + "\"");
  std::string why;
  std::optional<std::string> master = masterKey(shared.pool, nono, &why);
  if (!master) throw InputError(why);
  json out{{"nono", nono}, {"sessionKey", key}, {"encryptedSessionKey", encryptedSessionKey(*master, key)}};
  wipe::secureWipe(master->data(), master->size());
  wipe::secureWipe(key.data(), key.size());
  return out;
}

json checkLoginCommand(const json& in, const std::string&) {
  Login login{sessionKeyOf(in), text(in, "cardNo"), {}, upperHexText(in, "SessionTAC")};
  if (in.contains("accounts")) {
    if (!in["accounts"].is_array() || in["accounts"].size() > 8)
      throw InputError("\"accounts\" must be an array of at most 8 account numbers (AccountNo0 onwards)");
    for (const auto& a : in["accounts"]) {
      if (!a.is_string() || a.get<std::string>().size() != 16)
        throw InputError("every account in \"accounts\" must be a string of 16 characters");
      login.accounts.push_back(a.get<std::string>());
    }
  }
  json out = verdict(checkLogin(login));
  wipe::secureWipe(login.sessionKey.data(), login.sessionKey.size());
  return out;
}

json checkTransactionCommand(const json& in, const std::string&) {
  Sealed sealed{sessionKeyOf(in),
                text(in, "AccountNo", 16),
                upperHexText(in, "TAC"),
                upperHexText(in, "SessionTAC"),
                upperHexText(in, "EncOutAccountNo"),
                std::nullopt};
  if (in.contains("EncTAC")) sealed.encTac = upperHexText(in, "EncTAC");
  if (const auto seq = optionalText(in, "IccSeqNo"); seq && (seq->size() != 8 || seq->find_first_not_of("0123456789") != std::string::npos))
    throw InputError("\"IccSeqNo\" must be 8 digits");
  json out = verdict(checkTransaction(sealed));
  wipe::secureWipe(sealed.sessionKey.data(), sealed.sessionKey.size());
  return out;
}

json checkApplyCommand(const json& in, const std::string&) {
  std::string key = sessionKeyOf(in);
  const std::string values = text(in, "values");
  if (values.empty()) throw InputError("\"values\" must not be empty");
  json out = verdict(checkApply(key, values, upperHexText(in, "TAC")));
  wipe::secureWipe(key.data(), key.size());
  return out;
}

struct Command {
  const char* name;
  const char* help;
  json (*run)(const json& in, const std::string& defaultSettings);
};

const Command kCommands[] = {
    {"draw-index", "  draw-index             {} -> {nono}: a fresh key index, 48 digits\n", drawIndexCommand},
    {"session-key",
     "  session-key            {[nono], [sessionKey], [pool, head | settings]}\n"
     "                         -> {nono, sessionKey, encryptedSessionKey}; drawn when not given\n",
     sessionKeyCommand},
    {"check-login",
     "  check-login            {sessionKey, cardNo, accounts: [AccountNo0 ..], SessionTAC}\n"
     "                         -> {ok, mismatches}\n",
     checkLoginCommand},
    {"check-transaction",
     "  check-transaction      {sessionKey, AccountNo, TAC, SessionTAC, EncOutAccountNo,\n"
     "                         [EncTAC], [IccSeqNo]} -> {ok, mismatches}\n",
     checkTransactionCommand},
    {"check-apply", "  check-apply            {sessionKey, values, TAC} -> {ok, mismatches}\n", checkApplyCommand},
};

}  // namespace

std::string bankCommandsHelp() {
  std::string out;
  for (const auto& c : kCommands) out += c.help;
  return out;
}

CommandResult runBankCommand(const std::string& name, const std::string& input, const std::string& defaultSettings) {
  const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [&](const Command& c) { return name == c.name; });
  auto refuse = [](const std::string& why) { return CommandResult{2, json{{"error", why}}.dump() + "\n"}; };
  if (command == std::end(kCommands)) return refuse("unknown command \"" + name + "\"");
  json in = json::parse(input.empty() ? "{}" : input, nullptr, false);
  if (in.is_discarded()) return refuse("the input is not JSON");
  if (!in.is_object()) return refuse("the input must be a JSON object");
  try {
    const json out = command->run(in, defaultSettings);
    const bool matches = !out.contains("ok") || out["ok"].get<bool>();
    return {matches ? 0 : 1, out.dump() + "\n"};
  } catch (const InputError& e) {
    return refuse(e.what());
  } catch (const json::exception& e) {
    return refuse(std::string("the input cannot be read: ") + e.what());
  } catch (const std::exception& e) {
    return {2, json{{"error", e.what()}}.dump() + "\n"};
  }
}

}  // namespace bank_side
