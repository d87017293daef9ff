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

#include "bridge_errors.h"
#include "card_apply_rule.h"
#include "card_status.h"
#include "card_transaction.h"
#include "method_table.h"
#include "page_card_presence.h"
#include "page_declarations.h"
#include "page_library.h"
#include "page_pinpad_answers.h"
#include "page_versions.h"
#include "property_table.h"
#include "status_names.h"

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
of 200 characters or more. Only pages of the bank's domain (https), or of the
exact origins where the settings name them (`allow_origin`), may touch the
card, and a frame only while its top-level page is allowed too: any other
page gets 5004 from `ConnectCard` and every method, and its `ErrorInfo` reads
only its own refusal, nothing of the bank page's session. Send the bank's
pages with `Content-Security-Policy: frame-ancestors 'self'` (or the bank's
own origins), so that no other site can frame them at all.

)";

// The two worked examples. tests/integration/bridge/reference_examples.test.mjs
// runs each as it stands here against the virtual card: the first in
// QtWebKit with the plug-in, the second in Chromium and Firefox through the
// extension. What they take from the bank's page around them:
// keyIndexFromServer, sessionKeyFromServer, pinTypedByTheCustomer,
// sendToServer and showToCustomer.
const char kExample[] = R"(## Example: the road of one transfer, on the plug-in object

```html
<object id="atm" type="application/kel-webatm-plugin" width="0" height="0"></object>
<script>
var atm = document.getElementById("atm");
function check(status) { if (status !== 0) throw new Error(status + ": " + atm.ErrorInfo); }

check(atm.ConnectDriver());
check(atm.ListReadersName());
atm.ReaderName = atm.Reader0;          // the customer's choice of reader
check(atm.SetReaderType("2"));         // 2 or 3: the reader's own PIN pad; 1: an ordinary reader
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

// Reader types 2 and 3: the customer types the PIN and confirms on the
// reader (the page's PIN is not used). Type 1: a window asks the customer to
// pull the card out, put it back and confirm, and the page gives the PIN.
check(atm.DoTransferTAC(pinTypedByTheCustomer));
// EncTAC is sealed too, for the native host only: it is not on the page.
sendToServer({ AccountNo: atm.AccountNo0, TAC: atm.TAC, IccSeqNo: atm.IccSeqNo,
               EncOutAccountNo: atm.EncOutAccountNo, SessionTAC: atm.SessionTAC });
</script>
```

## Example: the same transfer through the page library

```html
<script src="kelwebatm-bridge.js"></script>
<script>
async function transfer() {
  const card = await KelWebAtm.connect();            // the extension, or the plug-in where the browser has it
  const check = (status) => {
    if (status !== KelWebAtm.Status.Success) throw new Error(status + ": " + card.lastMessage);
  };
  check(await card.ConnectDriver());
  check(await card.ListReadersName());
  await card.set("ReaderName", await card.get("Reader0"));
  check(await card.SetReaderType("2"));
  check(await card.ConnectCard());
  check(await card.ReadBasicData());
  const { AccountNo0 } = await card.getAll(["AccountNo0"]);

  // Every input in one round trip; a slot the module would not take has an error.
  const written = await card.batch([
    { set: "nono", value: keyIndexFromServer }, { set: "SessionKey", value: sessionKeyFromServer },
    { set: "PCode", value: "2525" }, { set: "Amount", value: "1500" },
    { set: "FdId", value: "00000001" }, { set: "FdChkCode", value: "12345678" },
    { set: "ServerDateTime", value: "20261224093000" }, { set: "AccountNo", value: AccountNo0 },
    { set: "InBankNo", value: "00700000" }, { set: "InAccountNo", value: "0000123456789012" },
  ]);
  for (const slot of written) if ("error" in slot) throw slot.error;

  const status = await card.DoTransferTAC(pinTypedByTheCustomer);
  if (status === KelWebAtm.Status.UserCancel) return showToCustomer("cancelled: nothing was signed");
  check(status);
  const sealed = await card.getAll(["TAC", "IccSeqNo", "EncOutAccountNo", "SessionTAC"]);
  sendToServer({ AccountNo: AccountNo0, ...sealed });
  card.close();
}
transfer().catch((e) => showToCustomer(e.code ? e.code + ": " + e.message : e.message));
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

std::string named(const char* name) { return name ? std::string("`") + name + "`" : std::string(); }

// The codes a transaction method can answer of its own, read from its row:
// the inputs' checks, the session key, a PIN too long, a reader type
// without a branch. (Every method can also answer the codes below the table.)
std::string rowStatuses(const char* method) {
  for (const txn::Transaction& t : txn::card_TransactionRows()) {
    if (std::string(t.name) != method) continue;
    std::vector<int64_t> codes;
    const auto add = [&codes](int64_t code) {
      if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    };
    for (const txn::Check& c : t.checks) {
      if (c.kind == txn::Check::Kind::Input) add(txn::inputRule(c.input).code);
      if (c.kind == txn::Check::Kind::AccountOfCard) add(kStatusNoSuchAccount);
      if (c.kind == txn::Check::Kind::SessionKey) {
        add(kStatusBadSessionKey);
        add(kStatusNotBanksServer);
      }
    }
    if (t.refusesLongPin) add(kStatusPinTooLong);
    add(kStatusBadReaderType);  // a reader type without a branch (any but 1 to 3), or not a PIN-pad reader
    std::sort(codes.begin(), codes.end());
    std::string out;
    for (int64_t code : codes) out += (out.empty() ? "" : ", ") + std::to_string(code);
    return out;
  }
  return "";
}

void methods(std::ostream& out) {
  out << "## Methods\n\n"
         "| Method | Arguments | Answers | Command-vector name | Statuses of its own |\n|---|---|---|---|---|\n";
  for (const auto& m : kMethods) {
    if (!m.page) continue;
    std::string args = *m.args ? m.args : "none";
    out << "| `" << m.page << "` | " << args << " | "
        << (m.answer == MethodAnswer::Version ? "the version text \"1,0,0,2\"" : "status") << " | "
        << (m.vector ? std::string("`") + m.vector + "`" : std::string("(page only)")) << " | "
        << (m.answer == MethodAnswer::Version ? std::string("none: every page may ask")
            : rowStatuses(m.page).empty()      ? std::string("only those of every method")
                                               : rowStatuses(m.page))
        << " |\n";
  }
  out << "\nThe command-vector entry (`MainFun`, e.g. through `webatm`) also offers:";
  for (const auto& m : kMethods)
    if (!m.page) out << " `" << m.vector << "`" << (*m.args ? std::string(" (") + m.args + ")" : "");
  out << ". Text arguments are strings; a PIN is the customer's digits.\n\n"
         "Statuses of its own: what a transaction's row checks before the card is asked (its inputs, the "
         "session key, a PIN of more than 16 characters, a reader type it has no branch for). Besides them, "
         "every method may answer 5004 (a page not of the bank's domain), 5011 (no `ConnectDriver` yet), "
         "5021 (no `ConnectCard` yet), the card's answers (5031 to 5033, 5035, and 5036 or 5037 from a window "
         "or a PIN pad) and the card service's codes; the status codes below say what to do about each.\n\n";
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

const char kLibrary[] = R"(## Two interfaces

The same methods and properties reach a page two ways, and this reference
covers both:

- **The plug-in object** (above), synchronous, in browsers that still load
  plug-ins.
- **The page library** `kelwebatm-bridge` (`tools/page-library`: an ES
  module, a classic script defining the global `KelWebAtm`, and their
  declarations `kelwebatm-bridge.d.ts`): every method and property answers
  through a Promise, through the KEL WebATM extension and its card host in
  Chromium and Firefox, or through the plug-in object where the browser
  still lists it. `tools/page-library/README.md` has its whole interface.

| Plug-in object | Page library |
|---|---|
| `atm.ConnectCard()` | `await card.ConnectCard()`: the same status |
| `atm.ErrorInfo` after a call | `card.lastMessage` (and `card.lastStatus`), from the call's own round trip |
| `atm.Amount = "1500"` | `await card.set("Amount", "1500")`; a value the module would not take rejects (`bad-value`) |
| `atm.TAC` | `await card.get("TAC")`; several in one round trip: `await card.getAll(["TAC", "IccSeqNo"])` |
| several steps | `await card.batch([{ call: "ReadBasicData" }, { get: "CardNo" }])`: one round trip, a result per request |
| a status number | the same number; `KelWebAtm.Status` names each (below) |
| a script error (a write-only property read, a refused page) | a rejection with a `KelWebAtm.Error` whose `code` is `refused` |
| `GetComVersion()` | the same "1,0,0,2"; the product's versions are in `KelWebAtm.version` and `card.versions` |

)";

void versions(std::ostream& out) {
  out << "## Versions\n\n"
         "The product has one version, "
      << kelwebatm_version()
      << " in this build (the latest of `packaging/changelog`), and every part says it: the module "
         "(`libkelwebatm.so`), the card host, the extension and the page library (`KelWebAtm.version`, its "
         "`package.json`). `KelWebAtm.connect()` gets the others' in its answer: `card.versions` is "
         "`{library, extension, host, module}` (null for the parts the plug-in object has not). "
         "`GetComVersion` keeps answering \"1,0,0,2\", the text pages have always compared: it does not follow "
         "the product version.\n\n"
         "The page library and the extension's content script speak protocol "
      << kPageProtocol
      << "; the extension also speaks the older ones. A library newer than the extension rejects "
         "`connect()` with `update-extension` (the customer updates the extension), one older than the "
         "extension speaks with `update-library` (the bank updates the page library); the message names both "
         "versions. Neither starts a card host.\n\n";
}

void bridgeErrors(std::ostream& out) {
  out << "## The page library's errors\n\n"
         "Card statuses are values, as on the plug-in object. What cannot be a status rejects the Promise "
         "with a `KelWebAtm.Error`; its `code` is one of these, its `message` says more.\n\n"
         "| Code | When |\n|---|---|\n";
  for (const auto& e : bridge::kErrorNames) out << "| `" << e.name << "` | " << cell(e.when) << " |\n";
  out << "\n`connect()` waits for the extension's answer up to its `timeout` (3000 ms by default; the hello "
         "is said again every 100 ms, as the extension may come late to the first page of a browser's start) "
         "before it rejects with `no-extension`.\n\n";
}

void statuses(std::ostream& out) {
  const CardStatusTable table = card_status_table();
  out << "## Status codes\n\n"
         "The status a method answers, its name in the page library (`KelWebAtm.Status`), the message "
         "`ErrorInfo` then holds (the library's `card.lastMessage`), and what the page should do.\n\n"
         "| Status | Name | Message | What to do |\n|---|---|---|---|\n";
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
    out << "| " << received(row) << " | " << named(status_program_name(row.code)) << " | " << cell(message(row)) << " | "
        << cell(row.advice ? row.advice : "") << also << " |\n";
  }
  out << "\nCodes of the card service (PC/SC). Some arrive as a program code; the others as the "
         "negative number of their 32-bit code.\n\n"
         "| Status | Name | Message | What to do |\n|---|---|---|---|\n";
  for (std::size_t i = 0; i < table.pcscCount; ++i) {
    const CardStatusRow& row = table.pcsc[i];
    char shown[64];
    const int32_t got = received(row);
    if (got < 0)
      std::snprintf(shown, sizeof shown, "%" PRId32 " (0x%08" PRIX32 ")", got, static_cast<uint32_t>(got));
    else
      std::snprintf(shown, sizeof shown, "%" PRId32, got);
    out << "| " << shown << " | " << named(status_pcsc_name(row.code)) << " | " << cell(message(row)) << " | "
        << cell(row.advice ? row.advice : "(below)") << " |\n";
  }
  out << "\n(below): " << kPcscAdvice << "\n\nAny other code reads \"Other Error!\" with the code in hexadecimal.\n\n";
}

std::string document() {
  std::ostringstream out;
  out << kHead << kLibrary;
  methods(out);
  page_pinpad_answers(out);
  properties(out);
  page_card_presence(out);
  sealing(out);
  statuses(out);
  bridgeErrors(out);
  versions(out);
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
