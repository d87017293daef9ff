// What one virtual card holds, and the loader of its text profile
// (format in README.md).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vcard {

using Bytes = std::vector<uint8_t>;

struct CardProfile {
  Bytes identity;                    // READ BINARY content (16 bytes: the card number)
  std::vector<Bytes> records1001;    // file 1001, record n at index n-1 (issuer, remark, accounts)
  std::vector<Bytes> records1002;    // file 1002, record n at index n-1 (payee pairs)
  std::vector<Bytes> tacLog;         // file 1080, record n at index n-1 (empty: no data)
  std::vector<Bytes> records0002;    // file 0002 (written by card setup)
  // (file id, record number) pairs that answer 6A 83 although inside the vectors.
  std::set<std::pair<uint16_t, int>> missingRecords;
  std::string pin = "1234";
  int retriesLeft = 3;               // VERIFY retry counter; 0 means locked
  Bytes tacKey;                      // key the card uses for its TAC (see VirtualCard::tac())
  uint32_t iccSeqNo = 1;             // next sequence number, 8 decimal characters in the answer
  bool hasApplication = true;        // false: SELECT by AID answers 6A 82
  uint64_t challengeSeed = 1;        // seeds the INS 86 challenge generator
  Bytes externalAuthStatus = {0x90, 0x00};  // what EXTERNAL AUTHENTICATE answers
  std::map<uint8_t, Bytes> forcedAnswers;   // INS -> whole response, bypassing the card logic
  std::optional<std::size_t> tacAnswerBytes;  // a faulty card: its TAC answer cut to this many data bytes
};

// Record layouts the reading side expects: 2 header bytes, then the fields.
// The header is (record number, data length).
Bytes makeRecord(int number, const Bytes& data);
Bytes issuerRecord(const std::string& bank8);
Bytes remarkRecord(const Bytes& remark30);
Bytes accountRecord(int number, const std::string& account16);
Bytes payeeRecord(int number, const std::string& bank8, const std::string& account16);

// A card of the default layout: every record present, accounts and payees empty ('0' fill).
CardProfile blankProfile();

// Loads a profile; nullopt and a message in *error when the file is unreadable or malformed.
std::optional<CardProfile> loadProfile(const std::string& path, std::string* error = nullptr);
// Same, from text already in memory (name is used in messages).
std::optional<CardProfile> parseProfile(const std::string& text, const std::string& name,
                                        std::string* error = nullptr);

}  // namespace vcard
