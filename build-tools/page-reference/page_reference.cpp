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
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <vector>
#include <sstream>
#include <string>

#include "bank_side_doc.h"
#include "bridge_errors.h"
#include "card_apply_rule.h"
#include "card_display_text.h"
#include "card_status.h"
#include "card_transaction.h"
#include "customer_texts.h"
#include "method_table.h"
#include "page_card_presence.h"
#include "page_declarations.h"
#include "page_library.h"
#include "page_pinpad_answers.h"
#include "page_versions.h"
#include "property_table.h"
#include "requests.h"
#include "status_names.h"

namespace {

const char kHead[] = R"(# The page interface

<!-- Written by build-tools/page-reference from the module's own tables; do not edit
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
  for (const txn::Transaction& t : txn::transactionRows()) {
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
         "| Property | Type | Page | Command vector | Longest written (bytes) |\n|---|---|---|---|---|\n";
  for (const auto& p : kProperties) {
    if (p.page == kNoAccess && p.vector == kNoAccess) continue;
    const std::string vectorName = p.vector == kNoAccess ? "" : std::string(" as `") + p.vector_name() + "`";
    out << "| `" << p.name << "` | " << (p.value.type == PropertyType::Int ? "number" : "text") << " | "
        << (p.page == kNoAccess ? std::string("(not on the page)") : access(p.page)) << " | "
        << (p.vector == kNoAccess ? std::string("(none)") : access(p.vector) + vectorName) << " | ";
    if (const int most = ref::propertyCapacity(p); most >= 0) out << most;
    out << " |\n";
  }
  out << "\nA write-only property reads as nothing; a read-only one ignores writes. Longest written: the "
         "longest text (in UTF-8 bytes) the property keeps whole; the page library refuses a longer one "
         "(`bad-value`), which the plug-in object would drop or cut without a word.\n\n";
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
  for (const txn::Transaction& row : txn::transactionRows()) {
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
  out << "| `DoLoginTAC` | no TAC of the card: `SessionTAC` only (below) | none | nothing: it opens no window |\n";
  out << "\nWhat the bank checks. After a transaction: `TAC` with the card's key over the sealed inputs, as "
         "its own records have them (never as the page sends them back), `IccSeqNo` greater than the last it "
         "saw of this card, `EncOutAccountNo` (the module's MAC, under the session key, of `AccountNo`) and "
         "`SessionTAC` (the same MAC of the session key itself), which prove the answer came from the page "
         "that holds this session's key; and itself whatever is shown but not sealed. After `DoLoginTAC`: "
         "`SessionTAC` is the module's MAC, under the session key, of `CardNo`, `AccountNo0` to `AccountNo7` "
         "(as `ReadBasicData` read them; an empty slot adds nothing) and the session key, joined without "
         "separators; the bank recomputes it with the session key it sent and the card data the page reports, "
         "which proves this card was read in this session. No PIN is asked: a login by card alone is no "
         "proof of the customer; ask for `VerifyPIN` first where the bank needs one.\n";
  out << "\nBeside an account a window shows the first three characters of its bank's number: the card's "
         "`IssuerBankNo` for the payer's account, `InBankNo` for the payee's. A text that a window shows and "
         "that is sealed (every input above but `FeeName`, `DoApplyTAC`'s values, `DoInput`'s typed digits) "
         "holds only the characters below, which every window draws as they are, left to right, each in the "
         "columns given; anything else is refused with the input's own code before any window or command. The "
         "amount shows as its whole units from the sealed digits, without "
         "the zeros in front and with a \",\" before every group of three (\"00429496879600\" shows "
         "\"4,294,968,796\").\n\n"
         "| characters | code points | columns |\n| --- | --- | --- |\n";
  for (std::size_t i = 0; i < kShownRangeCount; ++i) {
    char range[32];
    std::snprintf(range, sizeof range, "U+%04X to U+%04X", static_cast<unsigned>(kShownRanges[i].first),
                  static_cast<unsigned>(kShownRanges[i].last));
    out << "| " << kShownRanges[i].name << " | " << range << " | " << kShownRanges[i].columns << " |\n";
  }
  out << "\nTexts a window shows but that are not sealed (`FeeName`, `DoApplyTAC`'s labels, `DispTitle`) are "
         "never refused: they show these characters as they are, and `\\` and each byte of any other character "
         "(control, format, combining, right-to-left, filler, half-width, other scripts) as `\\xNN`, four "
         "columns each.\n\n"
         "`DoApplyTAC`'s `TAC` is not the card's: it is the module's MAC, under the session key, of the values "
         "text its window showed the customer. The window shows the values text split at every `&`, at most "
      << apply::kShownPieces << " values of 1 to " << apply::kShownPieceColumns
      << " columns each; values of more fields, an empty field (a run of `&`, or one at either end), a longer "
         "field or another character are refused ("
      << kStatusBadApplyValues << ") before the window opens, so nothing is sealed that was not shown. Its "
         "labels are split at runs of `&`, empty ones skipped.\n\n"
         "Every write of `nono` replaces the master key: a value that is not a text of exactly 48 digits (a "
         "number, `null`, `true`, a text with a NUL inside) leaves none, so the next session-key step answers "
      << kStatusNotBanksServer << ".\n\n";
}

const char kLibrary[] = R"(## Two interfaces

The same methods and properties reach a page two ways, and this reference
covers both:

- **The plug-in object** (above), synchronous, in browsers that still load
  plug-ins.
- **The page library** `kelwebatm-bridge` (`web/page-library`: an ES
  module, a classic script defining the global `KelWebAtm`, and their
  declarations `kelwebatm-bridge.d.ts`): every method and property answers
  through a Promise, through the KEL WebATM extension and its card host in
  Chromium and Firefox, or through the plug-in object where the browser
  still lists it. `web/page-library/README.md` has its whole interface.

| Plug-in object | Page library |
|---|---|
| `atm.ConnectCard()` | `await card.ConnectCard()`: the same status |
| `atm.ErrorInfo` after a call | `card.lastMessage` (and `card.lastStatus`), from the call's own round trip |
| `atm.Amount = "1500"` | `await card.set("Amount", "1500")`; a value the module would not take rejects (`bad-value`) |
| `atm.TAC` | `await card.get("TAC")`; several in one round trip: `await card.getAll(["TAC", "IccSeqNo"])` |
| several steps | `await card.batch([{ call: "ReadBasicData" }, { get: "CardNo" }])`: one round trip, a result per request |
| a method's arguments in a batch | `{ call: "SetReaderType", args: ["2"] }`: `args` holds them in order, as texts (a number goes as its decimal text); a slot is exactly one of `call`, `get`, `set`, `has` |
| a status number | the same number; `KelWebAtm.Status` names each (below) |
| a script error (a write-only property read, a refused page) | a rejection with a `KelWebAtm.Error` whose `code` is `refused` |
| `GetComVersion()` | the same "1,0,0,2"; the product's versions are in `KelWebAtm.version` and `card.versions` |
| the message for the customer | `KelWebAtm.describe(status, "zh-TW").text` (below: "What to tell the customer") |

The PIN on a PIN-pad reader (`SetReaderType("2")` or `"3"`): the customer
types it on the reader's own pad and confirms there; give the method an
empty text (`VerifyPIN("")`, `DoTransferTAC("")`). The PIN a page gives is
used only on an ordinary reader (type 1).

### In TypeScript

`kelwebatm-bridge.d.ts` declares both forms (`import * as KelWebAtm from
"kelwebatm-bridge"`, or the global `KelWebAtm` with `/// <reference
path="kelwebatm-bridge.d.ts" />`). Its types, by name: `Card`, `Methods`,
`MethodName`, `Readable`, `ReadableName`, `Writable`, `WritableName`,
`Request` (`CallRequest`, `GetRequest`, `SetRequest`, `HasRequest`),
`Answer`, `Result`, `Versions`, `ConnectOptions`, `ErrorCode`,
`CloseReason`, `Part`, `StatusName`, `Description`, `CustomerAction`,
`ReaderType`, and the class `Error`. A batch slot mixing two verbs, a
method's wrong arguments and a value of the wrong type do not compile.

Every method answers a Promise. One left unawaited (`card.DoTransferTAC("")`
alone on a line, `card.set(...)` without `await`) loses its rejection, and a
Promise handed on where a value is wanted (to `JSON.stringify`, into a
template) is no value: `tsc --strict` sees neither. Lint the pages with
typescript-eslint's `@typescript-eslint/no-floating-promises` and
`@typescript-eslint/no-misused-promises` (and `restrict-template-expressions`).

`web/page-library/example/transfer.ts` is a whole transfer page in
TypeScript, written from this reference: it compiles with `tsc --strict`,
and the tests run it against the virtual card in Chromium and Firefox.

)";

void versions(std::ostream& out) {
  out << "## Versions\n\n"
         "The product has one version, "
      << ref::kelwebatmVersion()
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
         "extension speaks with `update-library` (the bank updates the page library). Neither starts a card "
         "host. The card host says its protocol ("
      << bridge::kProtocol
      << " for this library) when it is ready, and the library checks it the same way: an older host "
         "rejects with `update-host` (the customer updates the card program), a newer one with "
         "`update-library`; the session is closed. Each `update-*` error has the part to update as "
         "`part` (\"library\", \"extension\" or \"host\"), every version it saw as `versions` and the "
         "protocols as `protocols`, beside its message.\n\n"
         "`await KelWebAtm.versions()` gives every part's version in one call, with a card in the reader or "
         "none: it opens a session, reads the versions and closes it. It never rejects: a part it could not "
         "reach is null, and its `error` says why (null when all answered).\n\n";
}

// The rejections' codes, as the reference and the library's README list them.
std::string error_list() {
  std::ostringstream out;
  out << "| Code | When |\n|---|---|\n";
  for (const auto& e : bridge::kErrorNames) out << "| `" << e.name << "` | " << cell(e.when) << " |\n";
  return out.str();
}

const char kEnds[] = R"(### How a session ends

A session ends by the page's own `close()` (or `reconnect()`), which tells
nothing, or from outside, which is told once: each request still waiting
rejects with the error, and then `close` does not fire; when no request
waits, `close` fires (both `onclose` and the listeners) with it. Either way
the error's `reason` says why:

| `reason` | code | what happened |
|---|---|---|
| `page-left` | `closed` | the page was left or put in the back-forward cache |
| `host-exited` | `host-exited` | the card program stopped |
| `host-silent` | `timeout` | the card program gave no sign of life; the extension ended it |
| `port-dropped` | `host-exited` or `no-extension` | the browser dropped the extension's port (switched off, updated, reloaded) |

`host-exited` (or `host-silent`, `port-dropped`) while `DoTransferTAC` or
another TAC method waits means the card may have sealed, and the bank's
server may even have the seal, or not: before the page offers to repeat the
transaction, the bank checks its own records (the card's `IccSeqNo`, the
transaction's `FdId`) for it, never the page's word.

)";

void bridgeErrors(std::ostream& out) {
  out << "## The page library's errors\n\n"
         "Card statuses are values, as on the plug-in object. What cannot be a status rejects the Promise "
         "with a `KelWebAtm.Error`; its `code` is one of these, its `message` says more.\n\n"
      << error_list();
  out << "\n" << kEnds;
  out << "`connect()` waits for the extension's answer up to its `timeout` (3000 ms by default; the hello "
         "is said again every 100 ms, as the extension may come late to the first page of a browser's start) "
         "before it rejects with `no-extension`.\n\n";
}

void statuses(std::ostream& out) {
  const CardStatusTable table = status::table();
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
    out << "| " << received(row) << " | " << named(ref::programStatusName(row.code)) << " | " << cell(message(row)) << " | "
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
    std::string name = named(ref::pcscStatusName(row.code));
    if (const char* own = ref::programStatusName(static_cast<uint32_t>(got)); own && got > 0)
      name += " (deprecated: `" + std::string(own) + "`)";
    out << "| " << shown << " | " << name << " | " << cell(message(row)) << " | "
        << cell(row.advice ? row.advice : "(below)") << " |\n";
  }
  out << "\n(below): " << kPcscAdvice << "\n\nAny other code reads \"Other Error!\" with the code in hexadecimal.\n\n"
         "Each code has one name: where the card service's name and the program's say the same code, the "
         "program's is the code's own and the other a deprecated alias, kept for the pages that use it. "
         "`KelWebAtm.statusName(code)` gives a code's own name (null for a code the module does not answer).\n\n";
}

// What a page tells its customer, written from the customer-text table.
void customerTexts(std::ostream& out) {
  out << "## What to tell the customer\n\n"
         "The module's messages (`ErrorInfo`) are its fixed texts, for the page's developer and logs. What the "
         "customer reads comes from `KelWebAtm.describe(codeOrError, lang)`: for a status (a number or its "
         "name) or a rejection (its `KelWebAtm.Error` or its code) it gives `{code, name, action, text}`, the "
         "text in Traditional Chinese (`lang` \"zh-TW\", the default) or English (\"en\"), and `action`, what "
         "the customer is asked to do, as one word a page may act on. A card-service code without a row of its "
         "own has `card-service`'s; any other code `unknown`'s.\n\n"
         "| action | what the customer does |\n|---|---|\n";
  for (std::size_t i = 0; i < kCustomerActionCount; ++i)
    out << "| `" << kCustomerActions[i].name << "` | " << kCustomerActions[i].meaning << " |\n";
  out << "\n| Status or error | action | 中文 | English |\n|---|---|---|---|\n";
  const std::vector<StatusName> names = ref::statusNames();
  for (std::size_t i = 0; i < kCustomerTextCount; ++i) {
    const CustomerText& t = kCustomerTexts[i];
    std::string key = std::string("`") + t.key + "`";
    for (const StatusName& n : names)
      if (!n.alias && n.name == t.key) key = std::to_string(n.received) + " " + key;
    out << "| " << key << " | `" << t.action << "` | " << cell(t.zh) << " | " << cell(t.en) << " |\n";
  }
  out << "\n";
}

std::string document() {
  std::ostringstream out;
  out << kHead << kLibrary;
  methods(out);
  ref::pagePinpadAnswers(out);
  properties(out);
  ref::pageCardPresence(out);
  sealing(out);
  statuses(out);
  customerTexts(out);
  bridgeErrors(out);
  versions(out);
  out << kExample;
  return out.str();
}

}  // namespace

// The sealing table, shared with the bank side's document.
static std::string sealingSection() {
  std::ostringstream out;
  sealing(out);
  return out.str();
}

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

// The library's README with its list of errors written anew between its marks.
const char kErrorsBegin[] = "<!-- The errors: written by build-tools/page-reference from the bridge's table. -->\n";
const char kErrorsEnd[] = "<!-- End of the errors. -->\n";

std::string readme(const std::string& root) {
  std::ifstream file(root + "/web/page-library/README.md", std::ios::binary);
  std::stringstream current;
  current << file.rdbuf();
  const std::string text = current.str();
  const std::size_t begin = text.find(kErrorsBegin);
  const std::size_t end = text.find(kErrorsEnd);
  if (!file || begin == std::string::npos || end == std::string::npos || end < begin) {
    std::cerr << "page-reference: " << root << "/web/page-library/README.md has no marks for its errors\n";
    std::exit(2);
  }
  return text.substr(0, begin + std::strlen(kErrorsBegin)) + error_list() + text.substr(end);
}

// The package's LICENSE: the product's copyright and licence, as
// packaging/copyright states them (npm's word for them is UNLICENSED).
std::string license(const std::string& root) {
  std::ifstream file(root + "/packaging/copyright", std::ios::binary);
  std::string line, copyright, terms;
  bool inLicense = false;
  while (std::getline(file, line)) {
    if (line.rfind("Copyright: ", 0) == 0 && copyright.empty()) copyright = line.substr(11);
    if (line.rfind("License: ", 0) == 0) {
      inLicense = terms.empty();
      if (inLicense) terms = line.substr(9) + "\n\n";
      continue;
    }
    if (inLicense && line.rfind(" ", 0) == 0) terms += line.substr(1) + "\n";
    else inLicense = false;
  }
  if (copyright.empty() || terms.empty()) {
    std::cerr << "page-reference: " << root << "/packaging/copyright has no Copyright and License\n";
    std::exit(2);
  }
  return "kelwebatm-bridge, the KEL WebATM page library\nCopyright " + copyright + "\n\nLicense: " + terms;
}

// A source file of the tree; the program stops when it cannot be read.
std::string sourceText(const std::string& root, const char* path) {
  std::ifstream file(root + "/" + path, std::ios::binary);
  std::stringstream source;
  source << file.rdbuf();
  if (!file) {
    std::cerr << "page-reference: " << root << "/" << path << " cannot be read\n";
    std::exit(2);
  }
  return source.str();
}

std::string declarations(const std::string& root) {
  const char path[] = "web/page-library/src/declarations.d.ts";
  std::optional<std::string> text = ref::pageDeclarations(sourceText(root, path));
  if (!text) {
    std::cerr << "page-reference: " << root << "/" << path << " lacks its note or the line of the tables' declarations\n";
    std::exit(2);
  }
  return *text;
}

std::vector<Written> tree(const std::string& root) {
  const std::string library = sourceText(root, "web/page-library/src/library.js");
  return {{"docs/page-interface.md", document()},
          {"docs/bank-side.md", ref::bankSideDocument(sealingSection())},
          {"web/page-library/kelwebatm-bridge.d.ts", declarations(root)},
          {"web/page-library/kelwebatm-bridge.js", ref::pageLibraryClassic(library)},
          {"web/page-library/kelwebatm-bridge.mjs", ref::pageLibraryModule(library)},
          {"web/page-library/package.json", ref::pagePackageJson()},
          {"web/page-library/README.md", readme(root)},
          {"web/page-library/LICENSE", license(root)}};
}

int main(int argc, char** argv) {
  ref::checkCustomerTexts();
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
  if (argc == 3 && std::string(argv[1]) == "--check") return matches(argv[2], text) ? 0 : 1;
  if (argc == 3 && std::string(argv[1]) == "--declarations") {
    std::cout << declarations(argv[2]);
    return 0;
  }
  if (argc != 1) {
    std::cerr << "usage: page-reference [--write-tree ROOT | --check-tree ROOT | --check FILE | --declarations ROOT]\n";
    return 2;
  }
  std::cout << text;
  return 0;
}
