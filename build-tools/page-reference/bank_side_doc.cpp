#include "bank_side_doc.h"

namespace {

const char kHead[] = R"(# The bank's server: what it sends, what it checks

<!-- Written by page-reference from the module's tables (cmake --build <build>
--target page-interface-doc); do not edit by hand. -->

A page of the bank drives the plug-in; the bank's server gives the page what
the plug-in needs and checks what comes back. This is the server's half, for
every method that seals. The developer kit does each step below from the
command line (`webatm-devkit bank ...`, JSON in and out) so that a bank's
tests can check a page without writing any of it first, and a server in any
language can check itself against the kit's test vectors (the end of this
page).

## Shared with the plug-in's settings

- `key_pool`: 1000 printable characters, the same on the server and in the
  plug-in's settings. The kit's own test pool is in its `devkit.conf`.
- `session_key_head`: three printable characters every session key begins
  with ("ATM" in the kit). A page whose session key does not open with it is
  refused (5034): the plug-in takes it for a server that is not the bank's.

Both are secrets of the deployment: a test pool is never a production one.

## Per session: the key index and the session key

Fresh for every session, never reused, never logged:

1. **Key index** (`nono`): 48 digits, sixteen groups of three, each group an
   index 000 to 999 into the pool, drawn uniformly from a strong random source
   (`webatm-devkit bank draw-index`).
2. **Master key**: the pool's character at each of the sixteen indexes, in
   group order: 16 characters, the AES-128 key.
3. **Session key**: 16 printable characters, the head first, then 13 random
   ones; no zero character (the plug-in stops at one and refuses the key, 5043).
4. **Encrypted session key** (`SessionKey` as the page sets it): the 16
   characters encrypted with AES-128 in ECB mode, no padding, under the master
   key, as 32 upper-case hex digits.

The page sets `nono` and `SessionKey` (in either order) before `DoLoginTAC`
or any TAC transaction; the plug-in opens the session key again in each.
`webatm-devkit bank session-key` does steps 1 to 4 (or takes a given `nono`
or session key) and answers `{nono, sessionKey, encryptedSessionKey}`. The
server keeps the plain session key for the session and for nothing else.

## The MAC

Every value the plug-in seals is a MAC under the session key (its 16
characters are the AES-128 key): the text padded with '0' characters (byte
30 hex) to a whole number of 16-byte blocks (no padding when it is whole, none
for the empty text), encrypted in ECB mode, and the **whole** ciphertext as
upper-case hex, two digits a byte. Compare it as text, in full.

## Login: `DoLoginTAC`

The page sends: `SessionTAC`, and `CardNo` and `AccountNo0` to `AccountNo7`
as it read them (a slot the card leaves empty reads as sixteen '0').

The server checks, in this order:

1. The session is one it opened and has not closed; the session key is that
   session's.
2. `CardNo` and the accounts are the ones the bank has for that card.
3. `SessionTAC` equals the MAC of `CardNo`, `AccountNo0` ... `AccountNo7` and
   the session key, joined without separators (normally 176 characters, 352
   hex digits). A match shows the page's plug-in opened this session's key
   and read this card.

`webatm-devkit bank check-login` takes `{sessionKey, cardNo, accounts,
SessionTAC}` and answers `{ok, mismatches}` (exit status 0 when all match, 1
when one does not, 2 for malformed input).

## Every TAC transaction

`DoInquiryTAC`, `DoTransferTAC`, `DoNBTransferTAC`, `DoPayTaxTAC`,
`DoPayFeeTAC`, `DoPayMoneyTAC` (and, through the command-vector entry,
`DoInquiryTAC2`, `DoCheckTAC`, `GenTransferAccData`, `DoATMCardSetTAC`).

The server gives the page the transaction's inputs (`PCode`, `Amount`,
`FdId`, `FdChkCode`, `ServerDateTime`, the payee's fields), fresh for each
transaction: `ServerDateTime` the server's own clock, `FdId` and `FdChkCode`
never repeated. The page sends back `TAC`, `IccSeqNo`, `EncOutAccountNo` and
`SessionTAC` (`EncTAC` too where a native host reads it: pages never see it).

The server checks, in this order:

1. The session is open and its session key the one sealed with.
2. `SessionTAC` equals the MAC of the session key: the plug-in still holds it.
3. `EncOutAccountNo` equals the MAC of the payer's account the server expects
   (the one the customer chose, one of the card's): the account was not swapped.
4. `EncTAC`, where it is read, equals the MAC of `TAC`.
5. `TAC` is the card's seal over the TAC data in the table below, with the
   card's keys: the card issuer's host checks it, with `IccSeqNo`, which must
   be greater than the last one the bank saw for the card (a replay repeats it).
6. What a window showed but the card did not seal (the last column below), the
   server checks against its own record of the transaction.

`webatm-devkit bank check-transaction` takes `{sessionKey, AccountNo, TAC,
SessionTAC, EncOutAccountNo, [EncTAC], [IccSeqNo]}` and does checks 2 to 4
(and the form of `IccSeqNo`); checks 1, 5 and 6 need the bank's own records
and keys.

`DoApplyTAC`: its `TAC` is the plug-in's MAC of the values text (the third
argument) under the session key; the server checks it as in step 3, over the
values it asked the customer to confirm (`webatm-devkit bank check-apply`
takes `{sessionKey, values, TAC}`).

)";

const char kTail[] = R"(## Test vectors

`test-vectors.json` (in the kit: `/usr/share/kel-webatm-devkit/`) holds
fixed inputs and what a session against the virtual card made of them: the
key index, the session key and its encrypted form under the kit's test pool;
the login's `CardNo`, accounts and `SessionTAC`; for every TAC transaction,
on a PIN-pad reader (type 2) and a transfer on each of the other reader
types (1: the card pulled out and put back, then the window confirmed; 3),
from the default card with its counter at its start and in the order made:
`PCode`, `IccSeqNo`, `TAC`, `EncOutAccountNo`, `SessionTAC` and `EncTAC`
(none for `DoNBTransferTAC`, a page's method: pages never read it), with the
transaction inputs used; and `DoApplyTAC`'s labels, values and `TAC`. A
server's own code should give the same encrypted session key from the index
and the key, and find every MAC in the file matching. The kit's own tests
regenerate the file and fail when it drifts.

## A page test against these checks

The kit's README ("Writing your first page test") takes a new user from the
two packages to the example bank page's tests in Chromium and Firefox: the
page's login and transfers (on a PIN-pad reader and on an ordinary one, with
the plug-in's own window answered), each checked with `webatm-devkit bank`
as above, and the customer's cancels.

## What the bank does itself

- Its production key pool and head, shared with the plug-in's settings of its
  customers.
- The check of the card's `TAC` with the issuer's keys, and the sequence of
  `IccSeqNo` per card.
- Its record of each session and transaction: which key index, session key,
  inputs and account it gave, so that checks 1 and 6 have something to
  compare with.
)";

}  // namespace

std::string ref::bankSideDocument(const std::string& sealingSection) {
  return std::string(kHead) + sealingSection + kTail;
}
