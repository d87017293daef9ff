/*
 * Maps the names that pages and MainFun use to fields of the one shared cardContext. Each row of a
 * constant table joins a name, the access each side has and a PropertyValue of function pointers
 * built by the small templates here; the pointers reach cardContext when called, not when the
 * table is built. The access columns, not the presence of a pointer, say what a row allows:
 * textField and intField supply a writer even for read-only rows such as ErrorInfo, so access has
 * to be tested before a call. findVectorProperty does that for MainFun's names.
 */
#include "property_table.h"

#include <cstring>
#include <iterator>
#include <string_view>
#include <type_traits>

#include "card_context.h"
#include "card_operations.h"
#include "card_properties.h"

namespace {

// The field a row names: a single field, or one slot of an array field.
template <auto Field, std::size_t Slot>
auto& fieldAt() {
  // Field is a member pointer fixed at compile time, so the accessors below need no captures and
  // can be plain function pointers. The result is a reference into the shared context, so a write
  // through it changes the field itself.
  auto& member = cardContext.*Field;
  using Member = std::remove_reference_t<decltype(member)>;
  // Member has lost its reference here; on a reference type is_array_v is false and array fields
  // would be taken for single ones.
  if constexpr (std::is_array_v<Member>) {
    // A wrong slot stops the build instead of reading past the array: the TACLog9 row needs TACLog
    // to have at least 10 elements.
    static_assert(Slot < std::extent_v<Member>, "no such slot");
    return member[Slot];
  } else {
    // Without this, a slot number on a single field would be ignored and several rows could
    // quietly share that one field.
    static_assert(Slot == 0, "a single field has no slots");
    return member;
  }
}

// A text field: read as it stands; written by the page's rule.
template <auto Field, std::size_t Slot = 0>
constexpr PropertyValue textField() {
  // Refused text never reaches set, so the field keeps its value and the writer returns false;
  // otherwise the result is what set returns. Reading hands out the field's c_str() with no copy
  // made here. The two null pointers at the end are the integer accessors.
  return {PropertyType::Text, []() -> const char* { return fieldAt<Field, Slot>().c_str(); },
          [](const char* t) { return props::textAccepted(t) && fieldAt<Field, Slot>().set(t); }, nullptr,
          nullptr};
}

// A flag, read as "Y" or "N".
template <auto Field>
constexpr PropertyValue flagField() {
  // There is no writer here: CardChange stays without one, while ReaderInsert gets
  // card_put_ReaderInsert through writtenBy.
  return {PropertyType::Text, []() -> const char* { return cardContext.*Field ? "Y" : "N"; }, nullptr, nullptr,
          nullptr};
}

// An integer field: read as its low 32 bits; written as given (sign-extended
// into a wider field), without a range check.
template <auto Field>
constexpr PropertyValue intField() {
  using Stored = std::remove_reference_t<decltype(cardContext.*Field)>;
  // For a 64-bit field holding 4294967301 the reader gives 5, as the upper half is dropped.
  // Writing -1 to a signed 64-bit field stores -1, not 4294967295. Rows such as ReaderCount carry
  // this writer too and rely on their R access to stay read-only.
  return {PropertyType::Int, nullptr, nullptr, [] { return static_cast<int32_t>(cardContext.*Field); },
          [](int32_t value) { cardContext.*Field = static_cast<Stored>(value); }};
}

// The accessors that reshape what they are given.
constexpr PropertyValue writtenBy(PropertyValue value, bool (*write)(const char*)) {
  // Only the writer is swapped. For custId, a write runs card_put_ID while a read still returns
  // the custId text.
  value.write = write;
  return value;
}
constexpr PropertyValue readBy(PropertyValue value, int32_t (*readInt)()) {
  // ApplyType uses this: reads go through card_get_ApplyType while the writer still stores
  // straight into the field, so the number read need not be the number written.
  value.readInt = readInt;
  return value;
}
constexpr PropertyValue writeOnly(bool (*write)(const char*)) {
  // The reader is null, so a row built this way must not be given R. PCode and its neighbours are
  // write only by access alone and do have a reader.
  return {PropertyType::Text, nullptr, write, nullptr, nullptr};
}
constexpr PropertyValue replacedByEveryWrite(bool (*write)(const char*)) {
  return {PropertyType::Text, nullptr, write, nullptr, nullptr, true};
}

// none has to be zero: namesAreWhole tests the page and vector columns as plain truth values.
constexpr Access none = kNoAccess, R = kRead, W = kWrite, RW = kReadWrite;

}  // namespace

// name, the page's access, MainFun's access, the field (and slot); then
// MainFun's name where it differs, and whether every page may read it.
constexpr PropertyEntry kPropertyRows[] = {
    // Read and write.
    {"ReaderName", RW, RW, textField<&CardContext::ReaderName>()},
    {"ReaderType", RW, RW, intField<&CardContext::ReaderType>()},
    {"ReaderInsert", RW, RW, writtenBy(flagField<&CardContext::ReaderInsert>(), card_put_ReaderInsert)},
    {"custId", RW, RW, writtenBy(textField<&CardContext::custId>(), card_put_ID), "ID"},
    {"CTelNo", RW, RW, writtenBy(textField<&CardContext::CTelNo>(), card_put_CTelNo)},
    {"ApplyType", RW, RW, readBy(intField<&CardContext::ApplyType>(), card_get_ApplyType)},
    {"aSetData", RW, RW, textField<&CardContext::aSetData>()},
    {"aAccountNo0", RW, RW, textField<&CardContext::aAccountNo, 0>()},
    {"aAccountNo1", RW, RW, textField<&CardContext::aAccountNo, 1>()},
    {"aAccountNo2", RW, RW, textField<&CardContext::aAccountNo, 2>()},
    {"aAccountNo3", RW, RW, textField<&CardContext::aAccountNo, 3>()},
    {"aAccountNo4", RW, RW, textField<&CardContext::aAccountNo, 4>()},
    {"aAccountNo5", RW, RW, textField<&CardContext::aAccountNo, 5>()},
    {"aAccountNo6", RW, RW, textField<&CardContext::aAccountNo, 6>()},
    {"aAccountNo7", RW, RW, textField<&CardContext::aAccountNo, 7>()},
    {"aAuthInAccountNo0", RW, RW, textField<&CardContext::aAuthInAccountNo, 0>()},
    {"aAuthInAccountNo1", RW, RW, textField<&CardContext::aAuthInAccountNo, 1>()},
    {"aAuthInAccountNo2", RW, RW, textField<&CardContext::aAuthInAccountNo, 2>()},
    {"aAuthInAccountNo3", RW, RW, textField<&CardContext::aAuthInAccountNo, 3>()},
    {"aAuthInAccountNo4", RW, RW, textField<&CardContext::aAuthInAccountNo, 4>()},
    {"aAuthInAccountNo5", RW, RW, textField<&CardContext::aAuthInAccountNo, 5>()},
    {"aAuthInAccountNo6", RW, RW, textField<&CardContext::aAuthInAccountNo, 6>()},
    {"aAuthInAccountNo7", RW, RW, textField<&CardContext::aAuthInAccountNo, 7>()},
    // Write only: the transaction inputs.
    {"SessionKey", W, W, writeOnly(card_put_SessionKey)},  // into EncryptedSessionKey
    {"nono", W, W, replacedByEveryWrite(card_put_nono)},  // the key index; sets or wipes ATM_MasterKey
    {"PCode", W, W, textField<&CardContext::PCode>()},
    {"FdId", W, W, textField<&CardContext::FdId>()},
    {"FdChkCode", W, W, textField<&CardContext::FdChkCode>()},
    // The transaction's account, apart from the card's own slots AccountNo0..7.
    {"AccountNo", W, W, textField<&CardContext::TxnAccountNo>()},
    {"InBankNo", W, W, textField<&CardContext::InBankNo>()},
    {"ServerDateTime", W, W, textField<&CardContext::ServerDateTime>()},
    {"InAccountNo", W, W, textField<&CardContext::InAccountNo>()},
    {"AgentBankNo", W, W, textField<&CardContext::AgentBankNo>()},
    {"FeeName", W, W, textField<&CardContext::FeeName>()},
    {"FeeType", W, W, textField<&CardContext::FeeType>()},
    {"Kind", W, W, textField<&CardContext::Kind>()},
    {"AccountName", W, W, textField<&CardContext::AccountName>()},
    {"MerchantId", W, W, textField<&CardContext::MerchantId>()},
    {"Key", W, W, textField<&CardContext::Key>()},
    {"aPIN", W, W, textField<&CardContext::aPIN>()},
    {"Amount", W, W, writeOnly(card_put_Amount)},
    // Read only: status, readers, card data and results.
    {"ErrorInfo", R, R, textField<&CardContext::strError>(), nullptr, true},  // what a refused page learns
    {"shSW12", R, R, textField<&CardContext::shSW12>()},
    {"ReaderCount", R, R, intField<&CardContext::ReaderCount>()},
    {"Reader0", R, R, textField<&CardContext::Reader, 0>()},
    {"Reader1", R, R, textField<&CardContext::Reader, 1>()},
    {"Reader2", R, R, textField<&CardContext::Reader, 2>()},
    {"Reader3", R, R, textField<&CardContext::Reader, 3>()},
    {"Reader4", R, R, textField<&CardContext::Reader, 4>()},
    {"Reader5", R, R, textField<&CardContext::Reader, 5>()},
    {"Reader6", R, R, textField<&CardContext::Reader, 6>()},
    {"Reader7", R, R, textField<&CardContext::Reader, 7>()},
    {"Reader8", R, R, textField<&CardContext::Reader, 8>()},
    {"Reader9", R, R, textField<&CardContext::Reader, 9>()},
    {"CardChange", R, R, flagField<&CardContext::CardChange>()},
    {"CardNo", R, R, textField<&CardContext::CardNo>()},
    {"IssuerBankNo", R, R, textField<&CardContext::IssuerBankNo>()},
    {"CardRemark", R, R, textField<&CardContext::CardRemark>()},
    {"MasterAccountNo", R, R, textField<&CardContext::MasterAccountNo>()},
    {"AccountNo0", R, R, textField<&CardContext::AccountNo, 0>()},
    {"AccountNo1", R, R, textField<&CardContext::AccountNo, 1>()},
    {"AccountNo2", R, R, textField<&CardContext::AccountNo, 2>()},
    {"AccountNo3", R, R, textField<&CardContext::AccountNo, 3>()},
    {"AccountNo4", R, R, textField<&CardContext::AccountNo, 4>()},
    {"AccountNo5", R, R, textField<&CardContext::AccountNo, 5>()},
    {"AccountNo6", R, R, textField<&CardContext::AccountNo, 6>()},
    {"AccountNo7", R, R, textField<&CardContext::AccountNo, 7>()},
    {"AccountCount", R, R, intField<&CardContext::AccountCount>()},
    {"AuthInBankNo0", R, R, textField<&CardContext::AuthInBankNo, 0>()},
    {"AuthInBankNo1", R, R, textField<&CardContext::AuthInBankNo, 1>()},
    {"AuthInBankNo2", R, R, textField<&CardContext::AuthInBankNo, 2>()},
    {"AuthInBankNo3", R, R, textField<&CardContext::AuthInBankNo, 3>()},
    {"AuthInBankNo4", R, R, textField<&CardContext::AuthInBankNo, 4>()},
    {"AuthInBankNo5", R, R, textField<&CardContext::AuthInBankNo, 5>()},
    {"AuthInBankNo6", R, R, textField<&CardContext::AuthInBankNo, 6>()},
    {"AuthInBankNo7", R, R, textField<&CardContext::AuthInBankNo, 7>()},
    {"AuthInAccountNo0", R, R, textField<&CardContext::AuthInAccountNo, 0>()},
    {"AuthInAccountNo1", R, R, textField<&CardContext::AuthInAccountNo, 1>()},
    {"AuthInAccountNo2", R, R, textField<&CardContext::AuthInAccountNo, 2>()},
    {"AuthInAccountNo3", R, R, textField<&CardContext::AuthInAccountNo, 3>()},
    {"AuthInAccountNo4", R, R, textField<&CardContext::AuthInAccountNo, 4>()},
    {"AuthInAccountNo5", R, R, textField<&CardContext::AuthInAccountNo, 5>()},
    {"AuthInAccountNo6", R, R, textField<&CardContext::AuthInAccountNo, 6>()},
    {"AuthInAccountNo7", R, R, textField<&CardContext::AuthInAccountNo, 7>()},
    {"AuthInCount", R, R, intField<&CardContext::AuthInCount>()},
    {"TAC", R, R, textField<&CardContext::TAC>()},
    {"IccSeqNo", R, R, textField<&CardContext::IccSeqNo>()},
    {"EncOutAccountNo", R, R, textField<&CardContext::EncOutAccountNo>()},
    {"SessionTAC", R, R, textField<&CardContext::SessionTAC>()},
    {"TACLog0", R, R, textField<&CardContext::TACLog, 0>()},
    {"TACLog1", R, R, textField<&CardContext::TACLog, 1>()},
    {"TACLog2", R, R, textField<&CardContext::TACLog, 2>()},
    {"TACLog3", R, R, textField<&CardContext::TACLog, 3>()},
    {"TACLog4", R, R, textField<&CardContext::TACLog, 4>()},
    {"TACLog5", R, R, textField<&CardContext::TACLog, 5>()},
    {"TACLog6", R, R, textField<&CardContext::TACLog, 6>()},
    {"TACLog7", R, R, textField<&CardContext::TACLog, 7>()},
    {"TACLog8", R, R, textField<&CardContext::TACLog, 8>()},
    {"TACLog9", R, R, textField<&CardContext::TACLog, 9>()},
    {"RandomNo", R, R, textField<&CardContext::RandomNo>()},
    {"EncID", R, R, textField<&CardContext::EncID>()},
    {"Value", R, R, textField<&CardContext::Value>()},
    {"ValueTAC", R, R, textField<&CardContext::ValueTAC>()},
    // MainFun only.
    {"EncTAC", none, R, textField<&CardContext::EncTAC>()},
    {"DispTitle", none, W, textField<&CardContext::DispTitle>()},
    {"TransactionType", none, W, textField<&CardContext::TransactionType>()},
    {"ApplyKind", none, W, textField<&CardContext::ApplyKind>()},
};

namespace {

// No name is offered twice.
constexpr bool namesAreWhole() {
  for (std::size_t i = 0; i < std::size(kPropertyRows); ++i) {
    const PropertyEntry& row = kPropertyRows[i];
    for (std::size_t j = 0; j < i; ++j) {
      const PropertyEntry& earlier = kPropertyRows[j];
      // A row closed to pages is left out of this check. A name cannot be split into one row for
      // reading and another for writing: two rows with the same name fail even when their access
      // does not overlap.
      if (row.page && earlier.page && std::string_view(row.name) == earlier.name) return false;
      // MainFun's names form a separate set, in which custId takes part as ID; a second MainFun
      // row called ID would fail the build.
      if (row.vector && earlier.vector && std::string_view(row.vector_name()) == earlier.vector_name()) return false;
    }
  }
  return true;
}
static_assert(namesAreWhole());

}  // namespace

// constinit makes the span ready before any run-time initialiser, so it can be used during
// start-up. The rows have static storage, so pointers to them stay valid for the whole run.
constinit const std::span<const PropertyEntry> kProperties{kPropertyRows};

const PropertyEntry* np::findVectorProperty(const char* name, Access direction) {
  if (!name) return nullptr;
  // Direction is part of the match: EncTAC is found for kRead but not for kWrite. A null name, an
  // unknown name and a wrong direction all give nullptr, so a caller cannot tell them apart.
  // Passing kReadWrite accepts a row that has either one. Upper and lower case differ, and
  // namesAreWhole leaves at most one hit.
  for (const auto& row : kProperties)
    if ((row.vector & direction) && std::strcmp(row.vector_name(), name) == 0) return &row;
  return nullptr;
}
