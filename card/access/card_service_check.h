// What the card service, its readers and their cards look like, for the
// operator's doctor: the module's own door and SELECT, never a connection
// that keeps the card from another program.
#pragma once

#include <string>
#include <vector>

namespace pcsc {

struct ReaderView {
  enum class Card {
    None,         // no card in the reader
    Held,         // a card, held by another program
    Unreachable,  // the service could not connect to it (error says why)
    Application,  // the card answers the bank card application's SELECT with 90 00
    Other,        // a card without it (answer: the SELECT's status word, or "none")
  };
  std::string name;
  Card card = Card::None;
  std::string atr;  // hex, or "unknown"
  std::string answer;
  std::string error;
};

struct ServiceView {
  bool answers = false;  // a context could be established
  std::string error;     // the service's word for why not
  std::vector<ReaderView> readers;
};

ServiceView viewService();

}  // namespace pcsc
