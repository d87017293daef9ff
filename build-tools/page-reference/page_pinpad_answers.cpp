/*
 * Writes a single paragraph, without a heading, that continues whatever section the caller wrote
 * last; page-reference calls it straight after the methods table.
 */
#include "page_pinpad_answers.h"

#include "card_status.h"

void ref::pagePinpadAnswers(std::ostream& out) {
  // The status numbers come from constants, but the reader types and the word 64 00 are literal
  // text to keep in step by hand.
  out << "On a PIN-pad reader (reader types 2 and 3) the customer confirms on the reader (and on type 2 types the "
         "PIN there too), and the transaction methods and `ChangePIN` answer what the pad did: "
      << kStatusSuccess << " (confirmed), " << kStatusPinError << " (a wrong PIN typed), " << kStatusCardLocked
      << " (the card locked itself), " << kStatusUserCancel << " (Cancel pressed on the reader), "
      << kStatusUserTimeout
      << " (the reader gave up waiting for the PIN or for the confirmation: 64 00). Nothing is sealed but on "
      << kStatusSuccess
      << ". Any other word of the reader comes as its number, \"Other Error!\" with the word in hexadecimal. The "
         "PIN argument is not used on type 2 (pass \"\"); on type 3 it is the PIN the page took.\n\n";
}
