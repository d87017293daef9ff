/*
 * Maps status names and rejection codes to what a customer is told: an action name, a Chinese text
 * and an English text. The rows live in one constant table, and their action names refer to a
 * second table that says what each action asks of the customer. ref::customerText looks a row up
 * by its key. ref::checkCustomerTexts compares the tables with the status and error names defined
 * elsewhere and ends the program with status 1 when a needed text is absent or an action is
 * unknown, so a new code cannot slip through that check without a text.
 */
#include "customer_texts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "bridge_errors.h"
#include "status_names.h"

// Each row is an action's name and, in plain words, what the customer should do. The name is the
// link to kCustomerTexts and must match letter for letter: a text whose action is not listed here
// fails checkCustomerTexts. To add an action, add its row here before using it in a text.
const CustomerAction kCustomerActions[] = {
    {"none", "nothing: it worked"},
    {"retry", "start again, if they wish"},
    {"insert-card", "put the chip card in the reader"},
    {"check-card", "check the card or the account chosen; a faulty card goes to the bank"},
    {"check-reader", "check the card reader: plugged in, the right one chosen"},
    {"enter-pin", "type the PIN again"},
    {"close-other-program", "close the other program that uses the card reader"},
    {"wait", "wait a moment, then try again"},
    {"reload", "reload the page and try again; call the bank if it stays"},
    {"call-bank", "call or visit the bank"},
    {"use-bank-site", "open the web ATM from the bank's own site"},
    {"switch-extension-on", "install or switch on the browser extension"},
    {"install", "install the card program (again)"},
    {"update-extension", "update the browser extension"},
    {"update-program", "update the card program"},
};
// Counted from the table itself, so an added row needs no change here.
const std::size_t kCustomerActionCount = std::size(kCustomerActions);

namespace {

// Texts several codes share: a fault of the page, not of the customer.
#define PAGE_FAULT "reload", \
  "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", \
  "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank."
// These are macros because one name has to expand to three initializers: action, Chinese text,
// English text. {"BadFdId", BAD_INPUT} thus becomes a full row of four fields. This one blames the
// transaction's details, where PAGE_FAULT blames the page's own working. Both tell the customer
// that nothing was done, so neither suits a code that can come after a transaction may have gone
// through; "host-exited" has its own wording for that reason.
#define BAD_INPUT "reload", \
  "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", \
  "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank."
// For card service codes where the card itself gives no usable answer. Reseating the card comes
// first in the advice because a bad contact and a faulty card look the same from here.
#define CARD_UNREADABLE "check-card", \
  "無法讀取晶片金融卡。請將卡片拔出後重新插入再試；若仍不行，卡片可能已損壞，請洽發卡銀行。", \
  "The chip card cannot be read. Pull it out, put it back in and try again; if it stays so, the card may be faulty: take it to your bank."
// Shared by the status UrlRefused and the rejection "refused", so the customer reads the same
// advice whichever of the two reports the refusal.
#define REFUSED_SITE "use-bank-site", \
  "本網頁不能使用晶片金融卡。請直接從銀行的網站進入網路ATM。", \
  "This page may not use your chip card. Open the web ATM from your bank's own website."

}  // namespace

// Fields in order: key, action, Chinese text, English text. The keys come from two sets, status
// names first and rejection codes after them, and both are searched as one list, so a key must be
// unique across the whole table. The two texts of a row should say the same thing, including
// whether the transaction took place. Some texts state figures, such as three wrong PINs or at
// most 16 digits, which have to change along with the rule they describe. Rows for single SCARD_
// codes are optional; the kCardServiceKey row stands in for the others.
const CustomerText kCustomerTexts[] = {
    // The statuses a method answers, by their names in Status.
    {"Success", "none", "已完成。", "Done."},
    {"NoDriver", "check-reader", "電腦的晶片卡服務沒有執行。請確認讀卡機已接上電腦，重新開機後再試。",
     "The computer's smart-card service is not running. Check that the card reader is plugged in, restart the computer and try again."},
    {"UrlRefused", REFUSED_SITE},
    {"NoContext", PAGE_FAULT},
    {"NoSuchReader", "check-reader", "找不到選擇的讀卡機。請確認讀卡機已接上電腦，重新選擇讀卡機後再試。",
     "The chosen card reader cannot be found. Check that it is plugged in, choose it again and try again."},
    {"NoCard", "insert-card", "讀卡機內沒有晶片金融卡。請插入晶片金融卡後再試。",
     "There is no chip card in the card reader. Insert your chip card and try again."},
    {"ReaderHeld", "close-other-program", "晶片金融卡正被其他程式使用。請關閉其他使用讀卡機的程式後再試。",
     "Another program is using the chip card. Close the other programs that use the card reader and try again."},
    {"NotConnected", PAGE_FAULT},
    {"PinError", "enter-pin", "密碼錯誤。請重新輸入晶片金融卡密碼；連續輸入錯誤三次，卡片將被鎖住。",
     "Wrong PIN. Enter your chip card's PIN again; after three wrong PINs the card locks itself."},
    {"CardLocked", "call-bank", "密碼連續輸入錯誤，晶片金融卡已被鎖住。請攜帶卡片洽發卡銀行辦理。",
     "Your chip card is locked after three wrong PINs. Take it to your bank."},
    {"PinNotVerified", PAGE_FAULT},
    {"NotBanksServer", "reload", "無法確認這是銀行的網站，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。",
     "This site could not be confirmed as your bank's; nothing was done. Reload the page and try again; if it happens again, call your bank."},
    {"CardChanged", "insert-card", "晶片金融卡已被拔出或更換。請插入晶片金融卡後重新開始交易。",
     "The chip card was pulled out or changed. Insert your chip card and start again."},
    {"UserCancel", "retry", "您已取消交易，交易未進行。如有需要，請重新開始。",
     "You cancelled: nothing was done. Start again if you wish."},
    {"UserTimeout", "retry", "確認時間已過，交易已取消，交易未進行。請重新開始，並在時間內完成確認。",
     "The time to confirm ran out: nothing was done. Start again and confirm in time."},
    {"NoSuchAccount", "check-card", "這張晶片金融卡沒有選擇的帳號。請確認帳號後再試。",
     "This chip card has no such account. Check the account you chose and try again."},
    {"BadReaderName", "check-reader", "讀卡機選擇有誤。請重新選擇讀卡機後再試。",
     "The card reader was not chosen right. Choose your card reader again and try again."},
    {"BadReaderType", "check-reader", "選擇的讀卡機種類與這台讀卡機不符。請確認是一般讀卡機或有密碼鍵盤的讀卡機後再試。",
     "The reader type chosen does not fit this card reader. Check whether it is an ordinary reader or one with its own PIN pad, and try again."},
    {"BadSessionKey", BAD_INPUT},
    {"BadFdId", BAD_INPUT},
    {"BadFdChkCode", BAD_INPUT},
    {"BadAccountNo", BAD_INPUT},
    {"BadPCode", BAD_INPUT},
    {"BadInBankNo", BAD_INPUT},
    {"BadInAccountNo", BAD_INPUT},
    {"BadAmount", "reload", "交易金額有誤，交易未進行。請確認金額後再試。",
     "The amount was not valid: nothing was done. Check the amount and try again."},
    {"BadServerDateTime", BAD_INPUT},
    {"BadFeeType", BAD_INPUT},
    {"BadFeeName", BAD_INPUT},
    {"BadMerchantId", BAD_INPUT},
    {"KeyAuthError", "reload", "晶片金融卡驗證失敗，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。",
     "The chip card could not be verified: nothing was done. Reload the page and try again; if it happens again, call your bank."},
    {"BadTransactionType", BAD_INPUT},
    {"BadApplyKind", BAD_INPUT},
    {"BadApplyValues", "call-bank", "申辦資料過長，無法完整顯示，交易未進行。請與銀行聯絡。",
     "The application's details are too long to be shown: nothing was done. Call your bank."},
    {"PinTooLong", "enter-pin", "密碼過長。請輸入最多 16 位數字的晶片金融卡密碼。",
     "The PIN is too long. Enter your chip card's PIN, at most 16 digits."},
    // The card service's codes a customer can meet; any other has card-service's.
    {"SCARD_E_INVALID_HANDLE", PAGE_FAULT},
    {"SCARD_E_TIMEOUT", "wait", "讀卡機沒有回應。請稍候再試。", "The card reader did not answer. Wait a moment and try again."},
    {"SCARD_E_NOT_TRANSACTED", "wait", "讀卡機正在讀取晶片金融卡。請稍候再試。",
     "The card reader is still reading the chip card. Wait a moment and try again."},
    {"SCARD_E_NOT_READY", "wait", "讀卡機或晶片金融卡尚未就緒。請稍候再試。",
     "The card reader or the chip card is not ready yet. Wait a moment and try again."},
    {"SCARD_E_READER_UNAVAILABLE", "check-reader", "讀卡機目前無法使用。請確認讀卡機已接上電腦後再試。",
     "The card reader cannot be used now. Check that it is plugged in and try again."},
    {"SCARD_E_SERVICE_STOPPED", "check-reader", "電腦的晶片卡服務已停止。請重新插拔讀卡機，或重新開機後再試。",
     "The computer's smart-card service stopped. Plug the card reader in again, or restart the computer, and try again."},
    {"SCARD_E_UNKNOWN_CARD", "insert-card", "讀卡機內的卡片無法使用。請插入晶片金融卡。",
     "The card in the reader cannot be used. Insert your chip card."},
    {"SCARD_E_CARD_UNSUPPORTED", "insert-card", "讀卡機內的卡片無法使用。請插入晶片金融卡。",
     "The card in the reader cannot be used. Insert your chip card."},
    {"SCARD_F_COMM_ERROR", CARD_UNREADABLE},
    {"SCARD_W_UNRESPONSIVE_CARD", CARD_UNREADABLE},
    {"SCARD_W_UNPOWERED_CARD", CARD_UNREADABLE},
    {kCardServiceKey, "check-reader", "讀卡機或晶片卡服務發生問題。請確認讀卡機已接好、晶片金融卡已插入後再試。",
     "Something went wrong with the card reader or the smart-card service. Check that the reader is plugged in and the chip card inserted, and try again."},
    {kUnknownKey, "reload", "發生無法辨識的錯誤。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡並告知錯誤代碼。",
     "Something unexpected went wrong. Reload the page and try again; if it happens again, call your bank and tell them the code."},

    // A rejection's codes.
    {"no-extension", "switch-extension-on", "瀏覽器的 KEL WebATM 擴充功能未安裝或已關閉。請安裝或開啟擴充功能後，重新整理網頁。",
     "The KEL WebATM extension is not installed or switched off in this browser. Install it or switch it on, then reload the page."},
    {"no-origin", "reload", "瀏覽器沒有告知網頁的來源，無法使用晶片金融卡。請重新整理網頁後再試。",
     "The browser did not say where this page comes from. Reload the page and try again."},
    {"no-host", "install", "電腦上的 KEL WebATM 讀卡程式未安裝或無法啟動。請安裝讀卡程式後，重新整理網頁。",
     "The KEL WebATM card program is not installed on this computer or could not start. Install it, then reload the page."},
    {"host-removed", "install", "電腦上的 KEL WebATM 讀卡程式已被移除。請重新安裝讀卡程式後，重新整理網頁。",
     "The KEL WebATM card program was removed from this computer. Install it again, then reload the page."},
    {"no-settings", "install", "KEL WebATM 讀卡程式尚未在這台電腦上設定完成。請重新安裝讀卡程式，或與銀行聯絡。",
     "The KEL WebATM card program is not set up on this computer. Install it again, or call your bank."},
    {"no-module", "install", "KEL WebATM 讀卡程式不完整，無法啟動。請重新安裝讀卡程式。",
     "The KEL WebATM card program is incomplete and cannot start. Install it again."},
    {"refused", REFUSED_SITE},
    {"busy", "reload", "本網頁已在使用晶片金融卡。請重新整理網頁後再試。",
     "This page is using the chip card already. Reload the page and try again."},
    {"host-exited", "reload", "讀卡程式已停止，交易可能已完成也可能未完成。請先查詢交易結果，不要重複交易，再重新整理網頁。",
     "The card program stopped; the transaction may or may not have gone through. Check its result before doing it again, then reload the page."},
    {"timeout", "reload", "讀卡程式沒有回應。請重新整理網頁後再試。",
     "The card program did not answer. Reload the page and try again."},
    {"closed", "reload", "與晶片金融卡的連線已結束。請重新整理網頁後再試。",
     "The connection to the chip card has ended. Reload the page and try again."},
    {"unknown-method", PAGE_FAULT},
    {"unknown-property", PAGE_FAULT},
    {"bad-request", PAGE_FAULT},
    {"too-large", PAGE_FAULT},
    {"failed", PAGE_FAULT},
    {"no-page", PAGE_FAULT},
    {"not-open", PAGE_FAULT},
    {"already-open", PAGE_FAULT},
    {"bad-value", BAD_INPUT},
    {"update-library", "call-bank", "銀行網頁的讀卡元件版本過舊，無法使用。請與銀行聯絡。",
     "The bank's page uses an old version of the card library. Call your bank."},
    {"update-extension", "update-extension", "瀏覽器的 KEL WebATM 擴充功能版本過舊。請更新擴充功能後，重新整理網頁。",
     "The KEL WebATM extension in this browser is too old. Update it, then reload the page."},
    {"update-host", "update-program", "電腦上的 KEL WebATM 讀卡程式版本過舊。請更新讀卡程式後，重新整理網頁。",
     "The KEL WebATM card program on this computer is too old. Update it, then reload the page."},
};
// Follows the table's length, with the fallback rows included.
const std::size_t kCustomerTextCount = std::size(kCustomerTexts);

// Searches the table from the top and returns the first row whose key has the same characters, or
// null when there is none. "CardLocked" gives the row with the action "call-bank". The fallback
// rows are not applied here: a caller that wants one has to ask for kCardServiceKey or kUnknownKey
// itself. The pointer leads into the constant table, so it stays valid and must not be freed.
const CustomerText* ref::customerText(const std::string& key) {
  for (const CustomerText& t : kCustomerTexts)
    if (key == t.key) return &t;
  return nullptr;
}

// Runs four passes: status names, bridge error names, the two fallback keys, then the actions used
// by the rows. Problems are printed to stderr as they are found and the exit waits until the end,
// so one run lists every gap. When nothing is wrong it returns without output.
void ref::checkCustomerTexts() {
  bool whole = true;
  // Captures the flag by reference, so a gap reported from any of the first three passes still
  // counts at the final test. The message names this source file by its path, which has to be kept
  // up to date if the file moves.
  const auto missing = [&whole](const std::string& key) {
    std::fprintf(stderr, "page-reference: %s has no customer text (build-tools/page-reference/customer_texts.cpp)\n", key.c_str());
    whole = false;
  };
  // Two kinds of name are let through without a row: aliases, and names that begin with SCARD_,
  // which the general card service text covers. rfind with position 0 can match only at the start,
  // so it works as a prefix test. "PinError" therefore needs its own row, while "SCARD_E_TIMEOUT"
  // would pass without one.
  for (const StatusName& s : ref::statusNames())
    if (!s.alias && s.name.rfind("SCARD_", 0) != 0 && !ref::customerText(s.name)) missing(s.name);
  // No exceptions here: each error name the bridge defines needs a row of its own.
  for (const auto& e : bridge::kErrorNames)
    if (!ref::customerText(e.name)) missing(e.name);
  // The fallback rows must exist, since the first pass excuses SCARD_ names on the strength of
  // kCardServiceKey.
  for (const char* key : {kCardServiceKey, kUnknownKey})
    if (!ref::customerText(key)) missing(key);
  // The opposite direction: each row's action must be in kCustomerActions. strcmp is needed
  // because both sides are C strings, and == would compare their addresses. Keys are not checked
  // against the name lists here, so when a status or error is dropped, its row has to be removed
  // by hand.
  for (const CustomerText& t : kCustomerTexts) {
    bool known = false;
    for (const CustomerAction& a : kCustomerActions) known = known || std::strcmp(a.name, t.action) == 0;
    if (!known) {
      std::fprintf(stderr, "page-reference: %s's action %s is not one of kCustomerActions\n", t.key, t.action);
      whole = false;
    }
  }
  // A non-zero status lets a build step that runs this check stop on a gap.
  if (!whole) std::exit(1);
}
