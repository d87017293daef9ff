// In-process PC/SC: defines the SCard* functions the card layer calls, with a
// virtual card behind each reader and scripted results for what real readers
// cannot produce. Tests link this instead of libpcsclite.
#pragma once

#include <PCSC/winscard.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vcard {
class VirtualCard;
}

namespace pcsc_double {

enum class Call { Establish, Release, ListReaders, GetStatusChange, Connect, Disconnect, Transmit, Status, Cancel };

inline constexpr const char* kReader0 = "Virtual PCD 00 00";
inline constexpr const char* kReader1 = "Virtual PCD 00 01";

// Back to the start: the two virtual readers, both empty, nothing scripted, no calls counted.
void reset();
// Replaces the attached readers (all empty).
void setReaders(const std::vector<std::string>& names);
// The exact bytes SCardListReaders returns (e.g. "A\0B\0\0" of length 5).
void setRawReaderList(const std::string& bytes);
// Puts a card in (the double does not own it) or pulls it out.
void insertCard(const std::string& reader, vcard::VirtualCard* card);
void removeCard(const std::string& reader);
// The card stays in but is reset: the handles made before see SCARD_W_RESET_CARD.
void resetCard(const std::string& reader);
// The handles still open (a released context takes its handles with it, as in pcscd).
std::size_t openHandles();
// The next call of that function returns code without doing anything.
void failNext(Call call, LONG code);
// Runs action as the next call of that function starts (a card pulled just then, say).
void beforeNext(Call call, std::function<void()> action);
// The next successful transmission delivers only the first n bytes of the answer.
void truncateNextResponse(std::size_t n);
// Sees every answer of a connected card before it is delivered and may change
// it; what it returns is SCardTransmit's result (the answer goes out only with
// SCARD_S_SUCCESS). Until reset().
using AnswerFilter = std::function<LONG(const std::vector<BYTE>& command, std::vector<BYTE>& answer)>;
void filterAnswers(AnswerFilter filter);

int calls(Call call);
// Every command sent with SCardTransmit, in order.
const std::vector<std::vector<BYTE>>& sentCommands();

}  // namespace pcsc_double
