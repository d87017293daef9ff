// page-reference: writes the page author's reference (docs/page-interface.md)
// from the module's own method, property and status tables, so the document
// cannot drift from what the module does.
//
//   page-reference                 the document on standard output
//   page-reference --declarations  the page library's declarations (kelwebatm-bridge.d.ts)
//   page-reference --check F [--check-declarations D]
//                                  exit 1 (and say so) when F (or D) is not what is written
//   page-reference --write-tree ROOT   writes every file below into the source tree ROOT
//   page-reference --check-tree ROOT   exit 1 (and say so) when one of them is not what is written
#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <vector>
#include <sstream>
#include <string>

#include "card_apply_rule.h"
#include "card_status.h"
#include "card_transaction.h"
#include "method_table.h"
#include "page_declarations.h"
#include "page_library.h"
#include "property_table.h"

namespace {

const char kHead[] = R"(# The page interface

<!-- Written by tools/page-reference from the module's own tables; do not edit
     by hand: `cmake --build <build> --target page-interface-doc` writes it anew. -->

A bank's page embeds the card plug-in by its MIME type and drives the one
scriptable object it gets:

```html
<object id="atm" type="application/kel-webatm-plugin" width="0" height="0"></object>
```

Every method runs to its end before it returns (a confirmation window may be
open in the meantime) and answers a status: 0 for success, a code of the
table below otherwise, with its message in `ErrorInfo`. Inputs are set as
properties before the call; results are read as properties after it, and
they change only when the operation succeeded. A page setter ignores a text
of 200 characters or more. Only pages of the bank's domain (https) may touch
the card: any other page gets 5004 from `ConnectCard` and every method, and
can read only `ErrorInfo`.

)";

const char kExample[] = R"(## Example: the road of one transfer

```html
<object id="atm" type="application/kel-webatm-plugin" width="0" height="0"></object>
<script>
var atm = document.getElementById("atm");
function check(status) { if (status !== 0) throw new Error(status + ": " + atm.ErrorInfo); }

check(atm.ConnectDriver());
check(atm.ListReadersName());
atm.ReaderName = atm.Reader0;          // the customer's choice of reader
check(atm.SetReaderType("1"));         // 1: ordinary reader, 2 or 3: the reader's own PIN pad
check(atm.ConnectCard());
check(atm.ReadBasicData());            // CardNo, IssuerBankNo, AccountNo0..7

atm.nono = keyIndexFromServer;         // from the bank's server, for this session: 48 digits, sixteen
                                       // pool positions of three, at least 12 of them distinct
atm.SessionKey = sessionKeyFromServer;

atm.PCode = "2525";
atm.Amount = "1500";                   // 1 to 12 digits, sealed as 14 characters
atm.FdId = "00000001";
atm.FdChkCode = "12345678";
atm.ServerDateTime = "20261224093000";
atm.AccountNo = atm.AccountNo0;        // one of the card's accounts
atm.InBankNo = "00700000";
atm.InAccountNo = "0000123456789012";

// Reader type 1: a window asks the customer to pull the card out, put it
// back and confirm; with 2 and 3 the customer confirms on the reader.
check(atm.DoTransferTAC(pinTypedByTheCustomer));
sendToServer({ TAC: atm.TAC, IccSeqNo: atm.IccSeqNo, EncOutAccountNo: atm.EncOutAccountNo,
               EncTAC: atm.EncTAC, SessionTAC: atm.SessionTAC });
</script>
```
)";

std::string access(Access a) {
  switch (a) {
    case kReadWrite: return "read, write";
    case kRead: return "read";
    case kWrite: return "write";
    case kNoAccess: break;
  }
  return "";
}

std::string message(const CardStatusRow& row) {
  const int64_t printed = row.printed == kStatusSame ? row.code : row.printed;
  char text[300];
  if (row.format == CardStatusRow::Format::Hex)
    std::snprintf(text, sizeof text, "%s (%" PRIx64 ")", row.message, static_cast<uint64_t>(static_cast<uint32_t>(printed)));
  else
    std::snprintf(text, sizeof text, "%s (%" PRId64 ")", row.message, printed);
  return text;
}

// What the page receives: the int32 of the returned code.
int32_t received(const CardStatusRow& row) {
  return static_cast<int32_t>(row.returned == kStatusSame ? row.code : static_cast<uint32_t>(row.returned));
}

std::string cell(std::string text) {
  std::string out;
  for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
  return out;
}

void methods(std::ostream& out) {
  out << "## Methods\n\n"
         "| Method | Arguments | Answers | Command-vector name |\n|---|---|---|---|\n";
  for (const auto& m : kMethods) {
    if (!m.page) continue;
    std::string args = *m.args ? m.args : "none";
    out << "| `" << m.page << "` | " << args << " | "
        << (m.answer == MethodAnswer::Version ? "the version text \"1,0,0,2\"" : "status") << " | "
        << (m.vector ? std::string("`") + m.vector + "`" : std::string("(page only)")) << " |\n";
  }
  out << "\nThe command-vector entry (`MainFun`, e.g. through `webatm`) also offers:";
  for (const auto& m : kMethods)
    if (!m.page) out << " `" << m.vector << "`" << (*m.args ? std::string(" (") + m.args + ")" : "");
  out << ". Text arguments are strings; a PIN is the customer's digits.\n\n";
}

void properties(std::ostream& out) {
  out << "## Properties\n\n"
         "| Property | Type | Page | Command vector |\n|---|---|---|---|\n";
  for (const auto& p : kProperties) {
    if (p.page == kNoAccess && p.vector == kNoAccess) continue;
    const std::string vectorName = p.vector == kNoAccess ? "" : std::string(" as `") + p.vector_name() + "`";
    out << "| `" << p.name << "` | " << (p.value.type == PropertyType::Int ? "number" : "text") << " | "
        << (p.page == kNoAccess ? std::string("(not on the page)") : access(p.page)) << " | "
        << (p.vector == kNoAccess ? std::string("(none)") : access(p.vector) + vectorName) << " |\n";
  }
  out << "\nA write-only property reads as nothing; a read-only one ignores writes.\n\n";
}

// What the card seals of each transaction, and what its windows show beside
// that without a seal, read from the transaction rows.
void sealing(std::ostream& out) {
  out << "## What the card seals\n\n"
         "A transaction's `TAC` is the card's seal over its TAC data: the inputs below, joined in this "
         "order without separators (`Amount` in its 14-character form: the page's 1 to 12 digits, "
         "zero-padded on the left to 12, then \"00\"). `IccSeqNo` is the card's count of its TACs. The "
         "windows show the customer more than that: what is shown but not sealed, the bank's server "
         "must check itself, since no seal tells it what the customer saw.\n\n"
         "| Method | Sealed (TAC data, in order) | Bytes | Shown, not sealed |\n|---|---|---|---|\n";
  for (const txn::Transaction& row : txn::card_TransactionRows()) {
    const txn::Transaction* t = &row;
    const auto sealed = [t](txn::Input input) {
      for (txn::Input in : t->tacData)
        if (in == input) return true;
      return false;
    };
    std::string data;
    for (txn::Input input : t->tacData) data += (data.empty() ? "`" : ", `") + std::string(txn::inputName(input)) + "`";
    std::vector<txn::Input> shownOnly;
    const auto addShown = [&](const txn::Details& details) {
      for (const txn::Detail& d : details)
        for (txn::Input input : txn::shownInputs(d.value))
          if (!sealed(input) && std::find(shownOnly.begin(), shownOnly.end(), input) == shownOnly.end())
            shownOnly.push_back(input);
    };
    if (t->confirmDetails) addShown(*t->confirmDetails);
    if (t->detailed) addShown(t->detailed->details);
    std::string shown;
    for (txn::Input input : shownOnly) shown += (shown.empty() ? "`" : ", `") + std::string(txn::inputName(input)) + "`";
    for (std::size_t kind = 0; kind < t->shortWindows.size(); ++kind)
      if (t->shortWindows[kind].titleFromDispTitle)
        shown += (shown.empty() ? "" : ", ") + std::string("`DispTitle` (the window's title on reader type ") +
                 std::to_string(kind + 2) + ")";
    out << "| `" << t->name << "` | " << data << " | " << t->lc << " | " << (shown.empty() ? "none" : shown) << " |\n";
  }
  out << "| `DoApplyTAC` | its values text (third argument) whole, the `&` separators included | 1 to "
      << apply::kLongestValues << " | its labels (second argument) |\n";
  out << "\nBeside an account a window shows the first three characters of its bank's number: the card's "
         "`IssuerBankNo` for the payer's account, `InBankNo` for the payee's. Every sealed text a window "
         "shows is shown as it is sealed, a byte outside printable ASCII (and `\\`) as `\\xNN`; the "
         "amount as its whole units from the sealed digits, without "
         "the zeros in front and with a \",\" before every group of three (\"00429496879600\" shows "
         "\"4,294,968,796\").\n\n"
         "`DoApplyTAC`'s `TAC` is not the card's: it is the module's MAC, under the session key, of the values "
         "text its window showed the customer. The window shows the values text split at runs of `&`, at most "
      << apply::kShownPieces << " values of at most " << apply::kShownPieceColumns
      << " columns each as shown (a Chinese character takes two); values of more or longer pieces are refused ("
      << kStatusBadApplyValues << ") before the window opens, so nothing is sealed that was not shown. Labels and "
         "values show their characters as they are, but each control, invisible or direction character (and `\\`) "
         "as `\\xNN` for each of its bytes, four columns each.\n\n";
}

void statuses(std::ostream& out) {
  const CardStatusTable table = card_status_table();
  out << "## Status codes\n\n"
         "The status a method answers, the message `ErrorInfo` then holds, and what the page should do.\n\n"
         "| Status | Message | What to do |\n|---|---|---|\n";
  for (std::size_t i = 0; i < table.programCount; ++i) {
    const CardStatusRow& row = table.program[i];
    if (row.returned != kStatusSame) continue;  // a card status word: listed under its code below
    std::string also;
    for (std::size_t j = 0; j < table.programCount; ++j) {
      const CardStatusRow& word = table.program[j];
      if (row.code != 0 && word.returned != kStatusSame && word.returned == static_cast<int64_t>(row.code) &&
          word.code >= 0x6000) {
        char sw[16];
        std::snprintf(sw, sizeof sw, "%02X %02X", word.code >> 8, word.code & 0xFF);
        also += (also.empty() ? " The card answered " : " or ") + std::string(sw) + ".";
      }
    }
    out << "| " << received(row) << " | " << cell(message(row)) << " | " << cell(row.advice ? row.advice : "") << also
        << " |\n";
  }
  out << "\nCodes of the card service (PC/SC). Some arrive as a program code; the others as the "
         "negative number of their 32-bit code.\n\n"
         "| Status | Message | What to do |\n|---|---|---|\n";
  for (std::size_t i = 0; i < table.pcscCount; ++i) {
    const CardStatusRow& row = table.pcsc[i];
    char shown[64];
    const int32_t got = received(row);
    if (got < 0)
      std::snprintf(shown, sizeof shown, "%" PRId32 " (0x%08" PRIX32 ")", got, static_cast<uint32_t>(got));
    else
      std::snprintf(shown, sizeof shown, "%" PRId32, got);
    out << "| " << shown << " | " << cell(message(row)) << " | " << cell(row.advice ? row.advice : "(below)") << " |\n";
  }
  out << "\n(below): " << kPcscAdvice << "\n\nAny other code reads \"Other Error!\" with the code in hexadecimal.\n\n";
}

std::string document() {
  std::ostringstream out;
  out << kHead;
  methods(out);
  properties(out);
  sealing(out);
  statuses(out);
  out << kExample;
  return out.str();
}

}  // namespace

// Whether the file holds exactly text; says so when not.
bool matches(const char* path, const std::string& text) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream current;
  current << file.rdbuf();
  if (current.str() == text) return true;
  std::cerr << path << " differs from the module's tables: write it anew with "
            << "cmake --build <build> --target page-interface-doc\n";
  return false;
}

// What the generator writes, by its path in the source tree.
struct Written {
  const char* path;
  std::string text;
};

std::vector<Written> tree(const std::string& root) {
  std::ifstream file(root + "/tools/page-library/src/library.js", std::ios::binary);
  std::stringstream source;
  source << file.rdbuf();
  if (!file) {
    std::cerr << "page-reference: " << root << "/tools/page-library/src/library.js cannot be read\n";
    std::exit(2);
  }
  return {{"docs/page-interface.md", document()},
          {"tools/page-library/kelwebatm-bridge.d.ts", page_declarations()},
          {"tools/page-library/kelwebatm-bridge.js", page_library_classic(source.str())},
          {"tools/page-library/kelwebatm-bridge.mjs", page_library_module(source.str())},
          {"tools/page-library/package.json", page_package_json()}};
}

int main(int argc, char** argv) {
  if (argc == 3 && (std::string(argv[1]) == "--write-tree" || std::string(argv[1]) == "--check-tree")) {
    const std::string root = argv[2];
    bool same = true;
    for (const Written& w : tree(root)) {
      const std::string path = root + "/" + w.path;
      if (std::string(argv[1]) == "--check-tree") {
        same = matches(path.c_str(), w.text) && same;
        continue;
      }
      std::ofstream out(path, std::ios::binary);
      out << w.text;
      if (!out) {
        std::cerr << "page-reference: " << path << " cannot be written\n";
        return 2;
      }
    }
    return same ? 0 : 1;
  }
  const std::string text = document();
  if ((argc == 3 || argc == 5) && std::string(argv[1]) == "--check") {
    bool same = matches(argv[2], text);
    if (argc == 5) {
      if (std::string(argv[3]) != "--check-declarations") {
        std::cerr << "usage: page-reference [--declarations | --check FILE [--check-declarations FILE]]\n";
        return 2;
      }
      same = matches(argv[4], page_declarations()) && same;
    }
    return same ? 0 : 1;
  }
  if (argc == 2 && std::string(argv[1]) == "--declarations") {
    std::cout << page_declarations();
    return 0;
  }
  if (argc != 1) {
    std::cerr << "usage: page-reference [--declarations | --check FILE [--check-declarations FILE]]\n";
    return 2;
  }
  std::cout << text;
  return 0;
}
