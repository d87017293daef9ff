#include "card_profile.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace vcard {
namespace {

Bytes textBytes(const std::string& text, size_t width, uint8_t fill) {
  Bytes out(text.begin(), text.end());
  out.resize(width, fill);
  return out;
}

std::string trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Quoted values keep their spaces; bare ones are trimmed.
std::string textValue(const std::string& raw) {
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') return raw.substr(1, raw.size() - 2);
  return raw;
}

std::optional<Bytes> hexValue(const std::string& raw) {
  std::string digits;
  for (char c : raw) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits += c;
  }
  if (digits.size() % 2 != 0) return std::nullopt;
  Bytes out;
  for (size_t i = 0; i < digits.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

std::optional<long long> numberValue(const std::string& raw, long long lo, long long hi) {
  if (raw.empty()) return std::nullopt;
  for (char c : raw)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  if (raw.size() > 18) return std::nullopt;
  long long v = std::stoll(raw);
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<uint16_t> fileId(const std::string& s) {
  auto b = hexValue(s);
  if (!b || b->size() != 2) return std::nullopt;
  return static_cast<uint16_t>((*b)[0] << 8 | (*b)[1]);
}

std::vector<Bytes>* recordsOf(CardProfile& p, uint16_t file) {
  switch (file) {
    case 0x1001: return &p.records1001;
    case 0x1002: return &p.records1002;
    case 0x1080: return &p.tacLog;
    case 0x0002: return &p.records0002;
    default: return nullptr;
  }
}

void placeRecord(std::vector<Bytes>& records, int number, Bytes record) {
  if (records.size() < static_cast<size_t>(number)) records.resize(number);
  records[number - 1] = std::move(record);
}

}  // namespace

Bytes makeRecord(int number, const Bytes& data) {
  Bytes out;
  out.reserve(data.size() + 2);
  out.push_back(static_cast<uint8_t>(number));
  out.push_back(static_cast<uint8_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes issuerRecord(const std::string& bank8) { return makeRecord(1, textBytes(bank8, 8, 0)); }

Bytes remarkRecord(const Bytes& remark30) {
  Bytes r = remark30;
  r.resize(30, 0);
  return makeRecord(2, r);
}

Bytes accountRecord(int number, const std::string& account16) {
  return makeRecord(number, textBytes(account16, 16, 0));
}

Bytes payeeRecord(int number, const std::string& bank8, const std::string& account16) {
  Bytes data = textBytes(bank8, 8, 0);
  Bytes acc = textBytes(account16, 16, 0);
  data.insert(data.end(), acc.begin(), acc.end());
  return makeRecord(number, data);
}

CardProfile blankProfile() {
  CardProfile p;
  p.identity.assign(16, 0);
  p.records1001.push_back(issuerRecord("00000000"));
  p.records1001.push_back(remarkRecord({}));
  for (int n = 3; n <= 10; ++n) p.records1001.push_back(accountRecord(n, std::string(16, '0')));
  for (int n = 1; n <= 8; ++n) p.records1002.push_back(payeeRecord(n, std::string(8, '0'), std::string(16, '0')));
  p.tacLog.assign(10, Bytes{});
  p.tacKey = Bytes(16, 0x11);
  return p;
}

namespace {

// One profile key: its name (the part before the first '.' for a numbered
// key such as account.N), and how it lands in the profile. A reader gets the
// text after the dot (empty for a plain key) and the raw value; it returns
// the complaint, or nullptr when the value was taken.
struct ProfileKey {
  const char* name;
  bool numbered;
  const char* (*take)(CardProfile& p, const std::string& rest, const std::string& raw);
};

const ProfileKey kProfileKeys[] = {
    {"application", false,
     [](CardProfile& p, const std::string&, const std::string& raw) -> const char* {
       if (raw != "yes" && raw != "no") return "application must be yes or no";
       p.hasApplication = raw == "yes";
       return nullptr;
     }},
    {"identity", false,
     [](CardProfile& p, const std::string&, const std::string& raw) -> const char* {
       auto b = hexValue(raw);
       if (!b || b->size() != 16) return "identity must be 16 bytes of hex";
       p.identity = *b;
       return nullptr;
     }},
    {"issuer", false,
     [](CardProfile& p, const std::string&, const std::string& raw) -> const char* {
       std::string v = textValue(raw);
       if (v.size() > 8) return "issuer is at most 8 characters";
       p.records1001[0] = issuerRecord(v);
       return nullptr;
     }},
    {"remark", false,
     [](CardProfile& p, const std::string&, const std::string& raw) -> const char* {
       auto b = hexValue(raw);
       if (!b || b->size() > 30) return "remark must be at most 30 bytes of hex";
       p.records1001[1] = remarkRecord(*b);
       return nullptr;
     }},
    {"account", true,
     [](CardProfile& p, const std::string& rest, const std::string& raw) -> const char* {
       auto n = numberValue(rest, 3, 10);
       std::string v = textValue(raw);
       if (!n) return "account record number must be 3..10";
       if (v.size() > 16) return "account is at most 16 characters";
       p.records1001[*n - 1] = accountRecord(static_cast<int>(*n), v);
       return nullptr;
     }},
    {"payee", true,
     [](CardProfile& p, const std::string& rest, const std::string& raw) -> const char* {
       auto n = numberValue(rest, 1, 8);
       std::string v = textValue(raw);
       size_t comma = v.find(',');
       if (!n) return "payee record number must be 1..8";
       if (comma == std::string::npos || comma > 8 || v.size() - comma - 1 > 16)
         return "payee must be BANK(8),ACCOUNT(16)";
       p.records1002[*n - 1] = payeeRecord(static_cast<int>(*n), v.substr(0, comma), v.substr(comma + 1));
       return nullptr;
     }},
    {"taclog", true,
     [](CardProfile& p, const std::string& rest, const std::string& raw) -> const char* {
       auto n = numberValue(rest, 1, 255);
       auto b = hexValue(raw);
       if (!n || !b) return "taclog.N = hex";
       placeRecord(p.tacLog, static_cast<int>(*n), *b);
       return nullptr;
     }},
    {"record", true,
     [](CardProfile& p, const std::string& rest, const std::string& raw) -> const char* {
       size_t dot = rest.find('.');
       auto file = fileId(rest.substr(0, dot));
       auto n = dot == std::string::npos ? std::nullopt : numberValue(rest.substr(dot + 1), 1, 255);
       auto b = hexValue(raw);
       std::vector<Bytes>* recs = file ? recordsOf(p, *file) : nullptr;
       if (!recs || !n || !b) return "record.FILE.N = hex, FILE one of 1001 1002 1080 0002";
       placeRecord(*recs, static_cast<int>(*n), *b);
       return nullptr;
     }},
    {"missing", false,
     [](CardProfile& p, const std::string&, const std::string& raw) -> const char* {
       std::istringstream items(raw);
       std::string item;
       while (items >> item) {
         size_t d = item.find('.');
         auto file = fileId(item.substr(0, d));
         auto n = d == std::string::npos ? std::nullopt : numberValue(item.substr(d + 1), 1, 255);
         if (!file || !n) return "missing = FILE.N ...";
         p.missingRecords.insert({*file, static_cast<int>(*n)});
       }
       return nullptr;
     }},
    {"pin", false,
     [](CardProfile& p, const std::string&, const std::string& raw) -> const char* {
       if (raw.empty() || raw.size() > 16 || !numberValue(raw, 0, 999999999999999999LL))
         return "pin must be 1..16 decimal digits";
       p.pin = raw;
       return nullptr;
     }},
    {"retries", false,
     [](CardProfile& p, const std::string&, const std::string& raw) -> const char* {
       auto n = numberValue(raw, 0, 3);
       if (!n) return "retries must be 0..3";
       p.retriesLeft = static_cast<int>(*n);
       return nullptr;
     }},
    {"tac_key", false,
     [](CardProfile& p, const std::string&, const std::string& raw) -> const char* {
       auto b = hexValue(raw);
       if (!b || b->empty()) return "tac_key must be hex";
       p.tacKey = *b;
       return nullptr;
     }},
    {"icc_seq_no", false,
     [](CardProfile& p, const std::string&, const std::string& raw) -> const char* {
       auto n = numberValue(raw, 0, 99999999);
       if (!n) return "icc_seq_no must be 0..99999999";
       p.iccSeqNo = static_cast<uint32_t>(*n);
       return nullptr;
     }},
    {"seed", false,
     [](CardProfile& p, const std::string&, const std::string& raw) -> const char* {
       auto n = numberValue(raw, 0, 999999999999999999LL);
       if (!n) return "seed must be a decimal number";
       p.challengeSeed = static_cast<uint64_t>(*n);
       return nullptr;
     }},
    {"external_auth_sw", false,
     [](CardProfile& p, const std::string&, const std::string& raw) -> const char* {
       auto b = hexValue(raw);
       if (!b || b->size() != 2) return "external_auth_sw must be 2 bytes of hex";
       p.externalAuthStatus = *b;
       return nullptr;
     }},
    {"tac_answer_bytes", false,
     [](CardProfile& p, const std::string&, const std::string& raw) -> const char* {
       auto n = numberValue(raw, 0, 19);
       if (!n) return "tac_answer_bytes must be 0..19";
       p.tacAnswerBytes = static_cast<std::size_t>(*n);
       return nullptr;
     }},
    {"answer", true,
     [](CardProfile& p, const std::string& rest, const std::string& raw) -> const char* {
       auto ins = hexValue(rest);
       auto b = hexValue(raw);
       if (!ins || ins->size() != 1 || !b || b->size() < 2) return "answer.INS = hex response (at least SW1 SW2)";
       p.forcedAnswers[(*ins)[0]] = *b;
       return nullptr;
     }},
};

// The row of key: a plain key by its whole name, a numbered one by its head.
const ProfileKey* findKey(const std::string& key) {
  const std::string head = key.substr(0, key.find('.'));
  for (const auto& row : kProfileKeys)
    if ((row.numbered ? head : key) == row.name) return &row;
  return nullptr;
}

}  // namespace

std::optional<CardProfile> parseProfile(const std::string& text, const std::string& name, std::string* error) {
  CardProfile p = blankProfile();
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) -> std::optional<CardProfile> {
    if (error) *error = name + ":" + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return fail("expected key = value");
    std::string key = trim(t.substr(0, eq));
    std::string raw = trim(t.substr(eq + 1));
    const ProfileKey* row = findKey(key);
    if (!row) return fail("unknown key '" + key + "'");
    const size_t dot = key.find('.');
    const char* complaint = row->take(p, dot == std::string::npos ? "" : key.substr(dot + 1), raw);
    if (complaint) return fail(complaint);
  }
  return p;
}

std::optional<CardProfile> loadProfile(const std::string& path, std::string* error) {
  std::ifstream f(path);
  if (!f) {
    if (error) *error = path + ": cannot open";
    return std::nullopt;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return parseProfile(ss.str(), path, error);
}

}  // namespace vcard
