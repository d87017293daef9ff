/*
 * Writes one section of the Markdown reference, from its heading to a closing blank line, onto the
 * stream the caller passes. The program's statuses are streamed from their constants and the PC/SC
 * ones go through a small formatting helper first, so those numbers follow the headers while the
 * advice around them is fixed prose.
 */
#include "page_card_presence.h"

#include <PCSC/winscard.h>

#include <cinttypes>
#include <cstdio>

#include "card_status.h"

namespace {

// A PC/SC code as the page receives it: the int32 of its 32-bit code.
std::string received(LONG code) {
  // The longest result, such as "-2147483648 (0x80000000)", takes 24 characters and the
  // terminator, so nothing is cut.
  char text[48];
  // LONG can be wider than 32 bits, so the cast keeps the low 32 and both forms print from the
  // same bits: 0x80100016 gives "-2146435050 (0x80100016)".
  const auto value = static_cast<uint32_t>(code);
  std::snprintf(text, sizeof text, "%" PRId32 " (0x%08" PRIX32 ")", static_cast<int32_t>(value), value);
  return text;
}

}  // namespace

void ref::pageCardPresence(std::ostream& out) {
  // One chained statement: adjacent literals join without a separator, so each piece carries its
  // own spaces around an inserted number. The waiting times and the "(1393)" near the end are
  // plain text, and 1393 is 5011 in hexadecimal; they do not follow a changed constant and must be
  // edited by hand.
  out << "## The card going in and out\n\n"
         "**Is a card in the reader?** On the plug-in object a page polls: `CheckCardInsert` answers "
      << kStatusSuccess << " whether or not a card is in; the answer is in `ReaderInsert`, \"Y\" (a card) or \"N\" "
         "(none), read after the call. Ask every 250 ms or so while waiting for the customer; for the moment just "
         "after the card went in or out, `ReaderInsert` may still say what was. Through the page library the card "
         "host tells the page of each card that goes in or out, and each reader that comes or goes, by events of "
         "the card object, so a page does not poll (the page library's interface, in its README). Neither tells "
         "anything of the card as it is when the page starts: ask once with `CheckCardInsert`.\n\n"
         "**A card that has just gone in** may not be ready at once: `ConnectCard` then answers "
      << received(SCARD_E_NOT_TRANSACTED) << " or " << kStatusNoCard
      << ". Call `ConnectCard` again after 250 ms; the card settles within a few seconds.\n\n"
         "**The card pulled out during a session**: the next method that needs the card answers "
      << kStatusCardChanged << " (or " << kStatusNoCard << ", or a failed exchange, "
      << received(SCARD_F_COMM_ERROR)
      << "). The connection to that card is of no more use, nor is a PIN verified on it; what was read from it stays in "
         "the properties until the next read. In both interfaces the page then calls `ConnectCard` alone, "
         "no `DisconnectCard` first: it answers "
      << kStatusNoCard << " while the card is out and " << kStatusSuccess
      << " once it is back, a card reset or put back meanwhile included (the connection to the card that went is "
         "let go first). Then `ReadBasicData` again, and compare `CardNo` with the one before where the "
         "transaction needs the same card. `ConnectCard` after `ReaderName` was set to another reader lets go of "
         "the first reader's connection the same way. A second `ConnectCard` on a live connection answers "
      << kStatusReaderHeld << " as before.\n\n"
         "**Before `ConnectDriver`**, and after `DisconnectDriver`, `ConnectCard`, `ListReadersName` and "
         "`CheckCardInsert` answer "
      << kStatusNoContext
      << " (\"Other Error! (1393)\"): call `ConnectDriver` first. Through the page library, `card.reconnect()` "
         "gives back the same card object on a new card program, with `ConnectDriver` called again and "
         "`ReaderName` set again to the page's last choice (`card.lastStatus` and `card.lastMessage` tell how "
         "`ConnectDriver` went): the page calls `ConnectCard`, then reads the card again.\n\n";
}
