/*
 * Answers card commands from a CardProfile held in memory. process logs the bytes, waits out the
 * configured delay, parses them into an Apdu and, unless the profile forces an answer for that
 * INS, lets dispatch pick the handler. SELECT sets the file the record commands work on; a
 * verified PIN opens writing and the TAC, until reset or replaceProfile ends the session. One
 * mutex guards the profile, session, pad and logs. It is released during the response delay and
 * while the pad is waited for, so control calls can change that state in between.
 */
#include "virtual_card.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <thread>

namespace vcard {

namespace {

constexpr uint16_t kOk = 0x9000;
constexpr uint16_t kWrongLength = 0x6700;
constexpr uint16_t kFileNotFound = 0x6A82;
constexpr uint16_t kRecordNotFound = 0x6A83;
constexpr uint16_t kWrongP1P2 = 0x6A86;
constexpr uint16_t kWrongData = 0x6A80;
constexpr uint16_t kNoCurrentEf = 0x6986;
constexpr uint16_t kSecurityStatus = 0x6982;
constexpr uint16_t kUnknownIns = 0x6D00;
constexpr uint16_t kUnknownCla = 0x6E00;
constexpr uint16_t kWrongOffset = 0x6B00;
constexpr uint16_t kPinWrong = 0x6608;
constexpr uint16_t kPinLocked = 0x6620;
constexpr uint16_t kPinNotVerified = 0x6610;
constexpr int kMaxRetries = 3;

const Bytes kAid = {0xA0, 0x00, 0x00, 0x01, 0x72, 0x95, 0x00, 0x01};

Bytes sw(uint16_t word) { return {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)}; }

Bytes withSw(Bytes data, uint16_t word) {
  data.push_back(static_cast<uint8_t>(word >> 8));
  data.push_back(static_cast<uint8_t>(word & 0xFF));
  return data;
}

// The state advances by a fixed step and the result is mixed from it, so one seed gives the same
// series of challenges on each run.
uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Digits up to the first F nibble, F only after that; nullopt when malformed.
std::optional<std::string> pinFromBlock(const Bytes& block) {
  // 12 34 FF FF FF FF FF FF gives "1234". A block starting 12 F3 is refused because a digit
  // follows the fill, and eight FF because there is no digit at all.
  std::string pin;
  bool fill = false;
  for (uint8_t b : block) {
    for (int nibble : {b >> 4, b & 0x0F}) {
      if (nibble == 0xF) {
        fill = true;
      } else if (fill || nibble > 9) {
        return std::nullopt;
      } else {
        pin += static_cast<char>('0' + nibble);
      }
    }
  }
  if (pin.empty()) return std::nullopt;
  return pin;
}

// Data that asks for the pin pad instead of carrying a PIN: the first for entry, the second for a
// change. pinFromBlock refuses both, so no PIN stored by writeRecord can encode to either.
const Bytes kPadVerifyData(8, 0xFF);
const Bytes kPadChangeData(8, 0xF0);

}  // namespace

// Splits a command by its length: 4 bytes are the header alone, 5 add Le, and longer ones carry
// Lc, the data and perhaps Le. For anything else wellFormed stays false, and process answers 67 00
// before a handler sees the fields.
struct VirtualCard::Apdu {
  uint8_t cla = 0, ins = 0, p1 = 0, p2 = 0;
  std::optional<Bytes> data;
  std::optional<uint8_t> le;
  bool wellFormed = false;

  explicit Apdu(const Bytes& b) {
    if (b.size() < 4) return;
    cla = b[0];
    ins = b[1];
    p1 = b[2];
    p2 = b[3];
    if (b.size() == 4) {
      wellFormed = true;
    } else if (b.size() == 5) {
      le = b[4];
      wellFormed = true;
    } else {
      size_t lc = b[4];
      if (lc == 0) return;  // extended lengths are not spoken here
      // With Lc = 2, 7 bytes mean no Le and 8 bytes mean Le is last. Refusing other lengths keeps
      // the copy below inside the buffer.
      if (b.size() != 5 + lc && b.size() != 6 + lc) return;
      data = Bytes(b.begin() + 5, b.begin() + 5 + static_cast<long>(lc));
      if (b.size() == 6 + lc) le = b.back();
      wellFormed = true;
    }
  }
};

// rng_ is seeded from the member because the parameter has been moved from, so profile_ has to be
// declared before rng_ in the class.
VirtualCard::VirtualCard(CardProfile profile) : profile_(std::move(profile)), rng_(profile_.challengeSeed) {}

Bytes VirtualCard::atr() const {
  // T0: no interface bytes but TD1, no historical bytes; TD1: T=1; TCK over T0..TD1.
  return {0x3B, 0x80, 0x01, 0x81};
}

Bytes VirtualCard::process(const Bytes& apdu) {
  Lock lk(mu_);
  // Logged before parsing, so malformed commands appear in the log too.
  log_.push_back(apdu);
  auto delay = delay_;
  if (delay.count() > 0) {
    // Sleeping with the lock held would block the control calls. The profile is looked at only
    // after relocking, so a change made during the delay counts for this command.
    lk.unlock();
    std::this_thread::sleep_for(delay);
    lk.lock();
  }
  Apdu a(apdu);
  if (!a.wellFormed) return sw(kWrongLength);
  // A forced answer also skips the class check and leaves the session state as it was.
  if (auto it = profile_.forcedAnswers.find(a.ins); it != profile_.forcedAnswers.end()) return it->second;
  return dispatch(a, lk);
}

// Takes the caller's lock so that the handlers which wait for the pad can release it meanwhile.
Bytes VirtualCard::dispatch(const Apdu& a, Lock& lk) {
  if (a.cla != 0x00 && a.cla != 0x80) return sw(kUnknownCla);
  switch (a.ins) {
    case 0xA4: return select(a);
    case 0xB2: return readRecord(a);
    case 0xB0: return readBinary(a);
    case 0x20: return verify(a, lk);
    case 0xD2: return writeRecord(a);
    case 0xE2: return tacCommand(a, lk);
    case 0x86: return challenge(a);
    case 0x82: return externalAuthenticate(a);
    case 0x2C: return resetRetryCounter(a);
    default: return sw(kUnknownIns);
  }
}

Bytes VirtualCard::select(const Apdu& a) {
  if (!a.data) return sw(kWrongLength);
  if (a.p1 == 0x04) {
    // The AID has to match in full; a shortened one is answered 6A 82.
    if (!profile_.hasApplication || *a.data != kAid) return sw(kFileNotFound);
    appSelected_ = true;
    // Selecting the application drops the current file, so record commands answer 69 86 until a
    // file is selected. A verified PIN stays verified.
    selectedFile_ = 0;
    return sw(kOk);
  }
  if (a.p1 != 0x02) return sw(kWrongP1P2);
  if (a.data->size() != 2) return sw(kWrongLength);
  uint16_t file = static_cast<uint16_t>((*a.data)[0] << 8 | (*a.data)[1]);
  bool known = file == 0x1001 || file == 0x1002 || file == 0x1080 || file == 0x00C2 || file == 0x0002;
  if (!profile_.hasApplication || !known) return sw(kFileNotFound);
  // Set before the PIN check below, so the file is current even when the answer is 66 20.
  selectedFile_ = file;
  // The PIN files tell a blocked PIN when selected; card setup unblocks on this.
  if ((file == 0x00C2 || file == 0x0002) && profile_.retriesLeft <= 0) return sw(kPinLocked);
  return sw(kOk);
}

Bytes VirtualCard::readRecord(const Apdu& a) {
  if (a.data) return sw(kWrongLength);
  if (a.p2 != 0x04 || a.p1 == 0) return sw(kWrongP1P2);
  const std::vector<Bytes>* recs = nullptr;
  switch (selectedFile_) {
    case 0: return sw(kNoCurrentEf);
    // This file can be selected and its PIN written, but it is not readable.
    case 0x00C2: return sw(kSecurityStatus);
    case 0x1001: recs = &profile_.records1001; break;
    case 0x1002: recs = &profile_.records1002; break;
    case 0x1080: recs = &profile_.tacLog; break;
    default: recs = &profile_.records0002; break;
  }
  int n = a.p1;
  // Record numbers start at 1, and P1 = 0 was refused above, so n - 1 is a valid index once this
  // test has passed.
  if (static_cast<size_t>(n) > recs->size() || profile_.missingRecords.count({selectedFile_, n}))
    return sw(kRecordNotFound);
  return withSw((*recs)[n - 1], kOk);
}

Bytes VirtualCard::readBinary(const Apdu& a) {
  if (a.data) return sw(kWrongLength);
  if (!profile_.hasApplication) return sw(kNoCurrentEf);
  if (a.p1 != 0 || a.p2 != 0) return sw(kWrongOffset);
  Bytes out = profile_.identity;
  // Le = 8 returns the first 8 bytes of the identity; Le = 0, no Le, or more than there is returns
  // all of it.
  if (a.le && *a.le != 0 && *a.le < out.size()) out.resize(*a.le);
  return withSw(out, kOk);
}

uint16_t VirtualCard::checkPinBlock(const Bytes& block) {
  // Tested first, so even the right PIN is refused once the counter is at 0. From 3 tries, three
  // wrong PINs each answer 66 08 and the fourth attempt answers 66 20.
  if (profile_.retriesLeft <= 0) return kPinLocked;
  if (block == pinBlock(profile_.pin)) {
    profile_.retriesLeft = kMaxRetries;
    pinVerified_ = true;
    return kOk;
  }
  --profile_.retriesLeft;
  pinVerified_ = false;
  return kPinWrong;
}

// Waits as the customer would, then checks the typed PIN like one sent by the reader. The lock
// must be held on entry and is held again on return.
uint16_t VirtualCard::askPad(Lock& lk, bool change) {
  if (!pad_) return kSwPadTimeout;  // nobody at the pad
  // A copy, since the pad may be replaced or removed while the lock is released.
  PinPad pad = *pad_;
  padLog_.push_back(change ? PadStep::PinChange : PadStep::Pin);
  lk.unlock();
  std::this_thread::sleep_for(pad.delay);
  lk.lock();
  // Cancel and timeout return before checkPinBlock, so they cost no try.
  if (pad.outcome == PinPad::Outcome::Cancel) return kSwPadCancel;
  if (pad.outcome == PinPad::Outcome::Timeout) return kSwPadTimeout;
  uint16_t result = checkPinBlock(pinBlock(pad.typedPin));
  // The PIN changes only after the old one was accepted; an empty new PIN leaves it as it is.
  if (result == kOk && change && !pad.newPin.empty()) profile_.pin = pad.newPin;
  return result;
}

// The caller must have found pad_ set under this same lock, because it is dereferenced without a
// test.
uint16_t VirtualCard::askConfirmation(Lock& lk) {
  PinPad pad = *pad_;
  padLog_.push_back(PadStep::Confirm);
  lk.unlock();
  std::this_thread::sleep_for(pad.confirmDelay);
  lk.lock();
  switch (pad.confirmation) {
    case PinPad::Answer::Confirm: return kOk;
    case PinPad::Answer::Cancel: return kSwPadCancel;
    case PinPad::Answer::Timeout: return kSwPadTimeout;
  }
  return kSwPadTimeout;
}

Bytes VirtualCard::verify(const Apdu& a, Lock& lk) {
  if (a.p1 != 0x00 || a.p2 != 0x10) return sw(kWrongP1P2);
  // Without data, class 80 sends the reader to the pad, while class 00 only reports the tries
  // left: 3 left gives 63 C3.
  if (!a.data) {
    if (a.cla == 0x80) return sw(askPad(lk, false));
    return sw(static_cast<uint16_t>(0x63C0 | (profile_.retriesLeft & 0x0F)));
  }
  if (a.data->size() != 8) return sw(kWrongLength);
  // Both patterns are tested before checkPinBlock, which would count them as wrong PINs.
  if (*a.data == kPadVerifyData) return sw(askPad(lk, false));
  if (*a.data == kPadChangeData) return sw(askPad(lk, true));
  return sw(checkPinBlock(*a.data));
}

Bytes VirtualCard::writeRecord(const Apdu& a) {
  if (!a.data || a.data->empty()) return sw(kWrongLength);
  if (a.p2 != 0x04 || a.p1 == 0) return sw(kWrongP1P2);
  if (selectedFile_ == 0) return sw(kNoCurrentEf);
  // Either a verified PIN or a successful EXTERNAL AUTHENTICATE opens writing.
  if (!pinVerified_ && !externallyAuthenticated_) return sw(kPinNotVerified);
  int n = a.p1;
  bool pinRecord = (selectedFile_ == 0x00C2 || selectedFile_ == 0x0002) && n == 1;
  // Record 1 of either PIN file sets the PIN. For 00C2 that is all; for 0002 the data is then also
  // stored as an ordinary record.
  if (pinRecord) {
    if (a.data->size() != 8) return sw(kWrongLength);
    auto pin = pinFromBlock(*a.data);
    if (!pin) return sw(kWrongData);
    profile_.pin = *pin;
    if (selectedFile_ == 0x00C2) return sw(kOk);
  }
  std::vector<Bytes>* recs = nullptr;
  switch (selectedFile_) {
    case 0x1001: recs = &profile_.records1001; break;
    case 0x1002: recs = &profile_.records1002; break;
    case 0x1080: recs = &profile_.tacLog; break;
    case 0x0002: recs = &profile_.records0002; break;
    default: return sw(kRecordNotFound);
  }
  // Writing past the end grows the file. The records skipped over exist but are empty, so reading
  // one gives just 90 00.
  if (recs->size() < static_cast<size_t>(n)) recs->resize(n);
  (*recs)[n - 1] = makeRecord(n, *a.data);
  // Without this, a record listed as missing would still answer 6A 83 after being written.
  profile_.missingRecords.erase({selectedFile_, n});
  return sw(kOk);
}

// Needs a verified PIN, asking the pad for it if there is one, and then the customer's
// confirmation when a pad is set. A refusal at either step returns before the sequence number is
// used up.
Bytes VirtualCard::tacCommand(const Apdu& a, Lock& lk) {
  if (!a.data) return sw(kWrongLength);
  if (a.p1 != 0x10 || a.p2 != 0x80) return sw(kWrongP1P2);
  if (!pinVerified_) {
    if (!pad_) return sw(kPinNotVerified);
    uint16_t padResult = askPad(lk, false);
    if (padResult != kOk) return sw(padResult);
  }
  // Tested again because askPad released the lock and the pad may have been removed meanwhile.
  if (pad_) {
    uint16_t answer = askConfirmation(lk);
    if (answer != kOk) return sw(answer);
  }
  std::string seq = std::to_string(profile_.iccSeqNo);
  // 42 becomes "00000042". The min keeps the subtraction from wrapping when the number has more
  // than 8 digits.
  seq.insert(0, 8 - std::min<size_t>(8, seq.size()), '0');
  profile_.iccSeqNo = profile_.iccSeqNo >= 99999999 ? 0 : profile_.iccSeqNo + 1;
  // The answer is a zero byte, 8 digits, two zero bytes and the 8-byte TAC: 19 bytes, or 21 with
  // the status word.
  Bytes out;
  out.reserve(21);
  out.push_back(0x00);
  out.insert(out.end(), seq.begin(), seq.end());
  out.push_back(0x00);
  out.push_back(0x00);
  Bytes t = tac(profile_.tacKey, *a.data);
  out.insert(out.end(), t.begin(), t.end());
  // Only ever shortens the data; the status word is added afterwards and stays 90 00.
  if (profile_.tacAnswerBytes) out.resize(std::min(out.size(), *profile_.tacAnswerBytes));
  return withSw(out, kOk);
}

Bytes VirtualCard::challenge(const Apdu& a) {
  if (a.data || !a.le || (*a.le != 8 && *a.le != 0)) return sw(kWrongLength);
  if (a.p1 != 0 || a.p2 != 0) return sw(kWrongP1P2);
  uint64_t v = splitmix64(rng_);
  Bytes out;
  // Most significant byte first.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (56 - 8 * i)));
  return withSw(out, kOk);
}

Bytes VirtualCard::externalAuthenticate(const Apdu& a) {
  if (!a.data || a.data->size() != 8) return sw(kWrongLength);
  // Any key is accepted: the answer is the profile's, 90 00 unless a test wants a refusal.
  const Bytes& answer = profile_.externalAuthStatus;
  // Anything but exactly 90 00 also withdraws an earlier successful authentication.
  externallyAuthenticated_ = answer == Bytes{0x90, 0x00};
  return answer;
}

Bytes VirtualCard::resetRetryCounter(const Apdu& a) {
  if (!a.data || a.data->size() != 2) return sw(kWrongLength);
  if (a.p1 != 0 || a.p2 != 0) return sw(kWrongP1P2);
  // A locked card takes PINs again; the PIN itself and the verified state do not change.
  profile_.retriesLeft = kMaxRetries;
  return sw(kOk);
}

// Callers hold the lock. The PIN, retry counter and sequence number belong to the profile and
// outlive the session.
void VirtualCard::clearSessionState() {
  appSelected_ = false;
  selectedFile_ = 0;
  pinVerified_ = false;
  externallyAuthenticated_ = false;
}

void VirtualCard::reset() {
  Lock lk(mu_);
  clearSessionState();
}

void VirtualCard::setPinPad(PinPad pad) {
  Lock lk(mu_);
  pad_ = std::move(pad);
}

void VirtualCard::removePinPad() {
  Lock lk(mu_);
  pad_.reset();
}

std::optional<PinPad> VirtualCard::pinPad() const {
  Lock lk(mu_);
  return pad_;
}

void VirtualCard::setResponseDelay(std::chrono::milliseconds delay) {
  Lock lk(mu_);
  delay_ = delay;
}

void VirtualCard::replaceProfile(CardProfile profile) {
  Lock lk(mu_);
  profile_ = std::move(profile);
  // Reseeded from the new profile, so its challenges start from the beginning. The pad, delay and
  // logs are kept.
  rng_ = profile_.challengeSeed;
  clearSessionState();
}

CardProfile VirtualCard::profile() const {
  Lock lk(mu_);
  return profile_;
}

std::vector<Bytes> VirtualCard::apduLog() const {
  Lock lk(mu_);
  return log_;
}

std::vector<PadStep> VirtualCard::padLog() const {
  Lock lk(mu_);
  return padLog_;
}

void VirtualCard::clearLog() {
  Lock lk(mu_);
  log_.clear();
  padLog_.clear();
}

void VirtualCard::leaveAtCommand(int k) {
  Lock lk(mu_);
  commandsToLeave_ = k > 0 ? k : 0;
}

bool VirtualCard::leavesNow() {
  Lock lk(mu_);
  if (commandsToLeave_ == 0) return false;
  // Each call uses up one command, so call it once per command. After leaveAtCommand(3) it returns
  // false, false, true, and then false until set again.
  return --commandsToLeave_ == 0;
}

// The first 8 of the 32 bytes of HMAC-SHA-256 over the command data.
Bytes VirtualCard::tac(const Bytes& key, const Bytes& data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), mac, &len);
  return Bytes(mac, mac + 8);
}

Bytes VirtualCard::pinBlock(const std::string& pin) {
  // "1234" is filled to 1234FFFFFFFFFFFF and packed as 12 34 FF FF FF FF FF FF. Characters after
  // the sixteenth are dropped, and one that is not a hex digit becomes F.
  std::string digits = pin.substr(0, 16);
  digits.resize(16, 'F');
  Bytes out;
  auto nibble = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0xF;
  };
  for (size_t i = 0; i < 16; i += 2) out.push_back(static_cast<uint8_t>(nibble(digits[i]) << 4 | nibble(digits[i + 1])));
  return out;
}

}  // namespace vcard
