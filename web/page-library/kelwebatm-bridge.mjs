// KEL WebATM page library 1.0.0, ES module: the card object of the plug-in, with every
// method and property answering through a Promise, so that the same page works
// in browsers with the KEL WebATM extension (through its card host) and in
// browsers that still load the plug-in. web/page-library/README.md has the
// whole interface.
//
// Written by build-tools/page-reference from web/page-library/src/library.js and
// the module's tables; do not edit by hand: `cmake --build <build> --target
// page-interface-doc` writes it anew.
const KelWebAtm = (function (global) {
  "use strict";

  var VERSION = "1.0.0";
  var PROTOCOL = 2;
  var METHODS = [
    { name: "GetComVersion", args: 0, answer: "version" },
    { name: "ConnectDriver", args: 0, answer: "status" },
    { name: "DisconnectDriver", args: 0, answer: "status" },
    { name: "ListReadersName", args: 0, answer: "status" },
    { name: "CheckCardInsert", args: 0, answer: "status" },
    { name: "ConnectCard", args: 0, answer: "status" },
    { name: "DisconnectCard", args: 0, answer: "status" },
    { name: "CheckCardChange", args: 0, answer: "status" },
    { name: "ReadBasicData", args: 0, answer: "status" },
    { name: "ReadAuthInAcctNo", args: 0, answer: "status" },
    { name: "SetReaderType", args: 1, answer: "status" },
    { name: "VerifyPIN", args: 1, answer: "status" },
    { name: "ChangePIN", args: 2, answer: "status" },
    { name: "DoLoginTAC", args: 0, answer: "status" },
    { name: "DoInquiryTAC", args: 1, answer: "status" },
    { name: "DoTransferTAC", args: 1, answer: "status" },
    { name: "DoNBTransferTAC", args: 1, answer: "status" },
    { name: "DoPayTaxTAC", args: 1, answer: "status" },
    { name: "DoPayFeeTAC", args: 1, answer: "status" },
    { name: "DoPayMoneyTAC", args: 1, answer: "status" },
    { name: "ReadTACLog", args: 0, answer: "status" },
    { name: "GetAtmCode", args: 3, answer: "status" },
    { name: "DoActiveTAC", args: 0, answer: "status" },
    { name: "SetCardActive", args: 0, answer: "status" },
    { name: "SetPinActive", args: 0, answer: "status" },
    { name: "SetCardData", args: 0, answer: "status" },
    { name: "DoApplyTAC", args: 4, answer: "status" },
    { name: "DoInput", args: 0, answer: "status" },
  ];
  var PROPERTIES = {
    ReaderName: { type: "text", read: true, write: true, most: 199 },
    ReaderType: { type: "number", read: true, write: true },
    ReaderInsert: { type: "text", read: true, write: true },
    custId: { type: "text", read: true, write: true, most: 16 },
    CTelNo: { type: "text", read: true, write: true, most: 10 },
    ApplyType: { type: "number", read: true, write: true },
    aSetData: { type: "text", read: true, write: true, most: 199 },
    aAccountNo0: { type: "text", read: true, write: true, most: 199 },
    aAccountNo1: { type: "text", read: true, write: true, most: 199 },
    aAccountNo2: { type: "text", read: true, write: true, most: 199 },
    aAccountNo3: { type: "text", read: true, write: true, most: 199 },
    aAccountNo4: { type: "text", read: true, write: true, most: 199 },
    aAccountNo5: { type: "text", read: true, write: true, most: 199 },
    aAccountNo6: { type: "text", read: true, write: true, most: 199 },
    aAccountNo7: { type: "text", read: true, write: true, most: 199 },
    aAuthInAccountNo0: { type: "text", read: true, write: true, most: 199 },
    aAuthInAccountNo1: { type: "text", read: true, write: true, most: 199 },
    aAuthInAccountNo2: { type: "text", read: true, write: true, most: 199 },
    aAuthInAccountNo3: { type: "text", read: true, write: true, most: 199 },
    aAuthInAccountNo4: { type: "text", read: true, write: true, most: 199 },
    aAuthInAccountNo5: { type: "text", read: true, write: true, most: 199 },
    aAuthInAccountNo6: { type: "text", read: true, write: true, most: 199 },
    aAuthInAccountNo7: { type: "text", read: true, write: true, most: 199 },
    SessionKey: { type: "text", read: false, write: true, most: 199 },
    nono: { type: "text", read: false, write: true, everyWrite: true },
    PCode: { type: "text", read: false, write: true, most: 199 },
    FdId: { type: "text", read: false, write: true, most: 199 },
    FdChkCode: { type: "text", read: false, write: true, most: 199 },
    AccountNo: { type: "text", read: false, write: true, most: 199 },
    InBankNo: { type: "text", read: false, write: true, most: 199 },
    ServerDateTime: { type: "text", read: false, write: true, most: 199 },
    InAccountNo: { type: "text", read: false, write: true, most: 199 },
    AgentBankNo: { type: "text", read: false, write: true, most: 199 },
    FeeName: { type: "text", read: false, write: true, most: 199 },
    FeeType: { type: "text", read: false, write: true, most: 199 },
    Kind: { type: "text", read: false, write: true, most: 199 },
    AccountName: { type: "text", read: false, write: true, most: 199 },
    MerchantId: { type: "text", read: false, write: true, most: 199 },
    Key: { type: "text", read: false, write: true, most: 199 },
    aPIN: { type: "text", read: false, write: true, most: 199 },
    Amount: { type: "text", read: false, write: true, most: 14 },
    ErrorInfo: { type: "text", read: true, write: false },
    shSW12: { type: "text", read: true, write: false },
    ReaderCount: { type: "number", read: true, write: false },
    Reader0: { type: "text", read: true, write: false },
    Reader1: { type: "text", read: true, write: false },
    Reader2: { type: "text", read: true, write: false },
    Reader3: { type: "text", read: true, write: false },
    Reader4: { type: "text", read: true, write: false },
    Reader5: { type: "text", read: true, write: false },
    Reader6: { type: "text", read: true, write: false },
    Reader7: { type: "text", read: true, write: false },
    Reader8: { type: "text", read: true, write: false },
    Reader9: { type: "text", read: true, write: false },
    CardChange: { type: "text", read: true, write: false },
    CardNo: { type: "text", read: true, write: false },
    IssuerBankNo: { type: "text", read: true, write: false },
    CardRemark: { type: "text", read: true, write: false },
    MasterAccountNo: { type: "text", read: true, write: false },
    AccountNo0: { type: "text", read: true, write: false },
    AccountNo1: { type: "text", read: true, write: false },
    AccountNo2: { type: "text", read: true, write: false },
    AccountNo3: { type: "text", read: true, write: false },
    AccountNo4: { type: "text", read: true, write: false },
    AccountNo5: { type: "text", read: true, write: false },
    AccountNo6: { type: "text", read: true, write: false },
    AccountNo7: { type: "text", read: true, write: false },
    AccountCount: { type: "number", read: true, write: false },
    AuthInBankNo0: { type: "text", read: true, write: false },
    AuthInBankNo1: { type: "text", read: true, write: false },
    AuthInBankNo2: { type: "text", read: true, write: false },
    AuthInBankNo3: { type: "text", read: true, write: false },
    AuthInBankNo4: { type: "text", read: true, write: false },
    AuthInBankNo5: { type: "text", read: true, write: false },
    AuthInBankNo6: { type: "text", read: true, write: false },
    AuthInBankNo7: { type: "text", read: true, write: false },
    AuthInAccountNo0: { type: "text", read: true, write: false },
    AuthInAccountNo1: { type: "text", read: true, write: false },
    AuthInAccountNo2: { type: "text", read: true, write: false },
    AuthInAccountNo3: { type: "text", read: true, write: false },
    AuthInAccountNo4: { type: "text", read: true, write: false },
    AuthInAccountNo5: { type: "text", read: true, write: false },
    AuthInAccountNo6: { type: "text", read: true, write: false },
    AuthInAccountNo7: { type: "text", read: true, write: false },
    AuthInCount: { type: "number", read: true, write: false },
    TAC: { type: "text", read: true, write: false },
    IccSeqNo: { type: "text", read: true, write: false },
    EncOutAccountNo: { type: "text", read: true, write: false },
    SessionTAC: { type: "text", read: true, write: false },
    TACLog0: { type: "text", read: true, write: false },
    TACLog1: { type: "text", read: true, write: false },
    TACLog2: { type: "text", read: true, write: false },
    TACLog3: { type: "text", read: true, write: false },
    TACLog4: { type: "text", read: true, write: false },
    TACLog5: { type: "text", read: true, write: false },
    TACLog6: { type: "text", read: true, write: false },
    TACLog7: { type: "text", read: true, write: false },
    TACLog8: { type: "text", read: true, write: false },
    TACLog9: { type: "text", read: true, write: false },
    RandomNo: { type: "text", read: true, write: false },
    EncID: { type: "text", read: true, write: false },
    Value: { type: "text", read: true, write: false },
    ValueTAC: { type: "text", read: true, write: false },
  };
  var VALUE_CHECKS = {
    Amount: { pattern: "^[0-9]{1,12}$", says: "takes 1 to 12 digits 0-9 (whole units: no sign, blank, point or comma)" },
  };
  // The statuses a method answers, by name (a code's own name first, then its older names).
  var STATUS = {
    Success: 0,
    UrlRefused: 5004,
    NoCard: 5013,
    NotConnected: 5021,
    PinError: 5031,
    CardLocked: 5032,
    PinNotVerified: 5033,
    NotBanksServer: 5034,
    CardChanged: 5035,
    UserCancel: 5036,
    UserTimeout: 5037,
    NoSuchAccount: 5038,
    BadReaderName: 5041,
    BadReaderType: 5042,
    BadSessionKey: 5043,
    BadFdId: 5044,
    BadFdChkCode: 5045,
    BadAccountNo: 5046,
    BadPCode: 5047,
    BadInBankNo: 5049,
    BadInAccountNo: 5050,
    BadAmount: 5051,
    BadServerDateTime: 5052,
    BadFeeType: 5053,
    BadFeeName: 5054,
    BadMerchantId: 5057,
    KeyAuthError: 5058,
    BadApplyValues: 5073,
    NoContext: 5011,
    BadTransactionType: 5071,
    BadApplyKind: 5072,
    PinTooLong: 6002,
    NoDriver: 5001,
    NoSuchReader: 5012,
    ReaderHeld: 5014,
    SCARD_F_INTERNAL_ERROR: -2146435071,
    SCARD_E_CANCELLED: -2146435070,
    SCARD_E_INVALID_HANDLE: -2146435069,
    SCARD_E_INVALID_PARAMETER: -2146435068,
    SCARD_E_INVALID_TARGET: -2146435067,
    SCARD_E_NO_MEMORY: -2146435066,
    SCARD_F_WAITED_TOO_LONG: -2146435065,
    SCARD_E_INSUFFICIENT_BUFFER: -2146435064,
    SCARD_E_UNKNOWN_READER: 5012,
    SCARD_E_TIMEOUT: -2146435062,
    SCARD_E_SHARING_VIOLATION: 5014,
    SCARD_E_NO_SMARTCARD: 5013,
    SCARD_E_UNKNOWN_CARD: -2146435059,
    SCARD_E_CANT_DISPOSE: -2146435058,
    SCARD_E_PROTO_MISMATCH: -2146435057,
    SCARD_E_NOT_READY: -2146435056,
    SCARD_E_INVALID_VALUE: -2146435055,
    SCARD_E_SYSTEM_CANCELLED: -2146435054,
    SCARD_F_COMM_ERROR: -2146435053,
    SCARD_F_UNKNOWN_ERROR: -2146435052,
    SCARD_E_INVALID_ATR: -2146435051,
    SCARD_E_NOT_TRANSACTED: -2146435050,
    SCARD_E_READER_UNAVAILABLE: -2146435049,
    SCARD_E_PCI_TOO_SMALL: -2146435047,
    SCARD_E_READER_UNSUPPORTED: -2146435046,
    SCARD_E_DUPLICATE_READER: -2146435045,
    SCARD_E_CARD_UNSUPPORTED: -2146435044,
    SCARD_E_NO_SERVICE: 5001,
    SCARD_E_SERVICE_STOPPED: -2146435042,
    SCARD_E_UNSUPPORTED_FEATURE: -2146435041,
    SCARD_W_UNRESPONSIVE_CARD: -2146434971,
    SCARD_W_UNPOWERED_CARD: -2146434970,
    SCARD_W_RESET_CARD: 5035,
    SCARD_W_REMOVED_CARD: 5035,
  };
  // Each code's own name.
  var STATUS_NAMES = {
    "0": "Success",
    "5004": "UrlRefused",
    "5013": "NoCard",
    "5021": "NotConnected",
    "5031": "PinError",
    "5032": "CardLocked",
    "5033": "PinNotVerified",
    "5034": "NotBanksServer",
    "5035": "CardChanged",
    "5036": "UserCancel",
    "5037": "UserTimeout",
    "5038": "NoSuchAccount",
    "5041": "BadReaderName",
    "5042": "BadReaderType",
    "5043": "BadSessionKey",
    "5044": "BadFdId",
    "5045": "BadFdChkCode",
    "5046": "BadAccountNo",
    "5047": "BadPCode",
    "5049": "BadInBankNo",
    "5050": "BadInAccountNo",
    "5051": "BadAmount",
    "5052": "BadServerDateTime",
    "5053": "BadFeeType",
    "5054": "BadFeeName",
    "5057": "BadMerchantId",
    "5058": "KeyAuthError",
    "5073": "BadApplyValues",
    "5011": "NoContext",
    "5071": "BadTransactionType",
    "5072": "BadApplyKind",
    "6002": "PinTooLong",
    "5001": "NoDriver",
    "5012": "NoSuchReader",
    "5014": "ReaderHeld",
    "-2146435071": "SCARD_F_INTERNAL_ERROR",
    "-2146435070": "SCARD_E_CANCELLED",
    "-2146435069": "SCARD_E_INVALID_HANDLE",
    "-2146435068": "SCARD_E_INVALID_PARAMETER",
    "-2146435067": "SCARD_E_INVALID_TARGET",
    "-2146435066": "SCARD_E_NO_MEMORY",
    "-2146435065": "SCARD_F_WAITED_TOO_LONG",
    "-2146435064": "SCARD_E_INSUFFICIENT_BUFFER",
    "-2146435062": "SCARD_E_TIMEOUT",
    "-2146435059": "SCARD_E_UNKNOWN_CARD",
    "-2146435058": "SCARD_E_CANT_DISPOSE",
    "-2146435057": "SCARD_E_PROTO_MISMATCH",
    "-2146435056": "SCARD_E_NOT_READY",
    "-2146435055": "SCARD_E_INVALID_VALUE",
    "-2146435054": "SCARD_E_SYSTEM_CANCELLED",
    "-2146435053": "SCARD_F_COMM_ERROR",
    "-2146435052": "SCARD_F_UNKNOWN_ERROR",
    "-2146435051": "SCARD_E_INVALID_ATR",
    "-2146435050": "SCARD_E_NOT_TRANSACTED",
    "-2146435049": "SCARD_E_READER_UNAVAILABLE",
    "-2146435047": "SCARD_E_PCI_TOO_SMALL",
    "-2146435046": "SCARD_E_READER_UNSUPPORTED",
    "-2146435045": "SCARD_E_DUPLICATE_READER",
    "-2146435044": "SCARD_E_CARD_UNSUPPORTED",
    "-2146435042": "SCARD_E_SERVICE_STOPPED",
    "-2146435041": "SCARD_E_UNSUPPORTED_FEATURE",
    "-2146434971": "SCARD_W_UNRESPONSIVE_CARD",
    "-2146434970": "SCARD_W_UNPOWERED_CARD",
  };
  // What the customer is told of each status (by its name) and each error (by its code).
  var CUSTOMER_TEXTS = {
    "Success": { action: "none", zh: "已完成。", en: "Done." },
    "NoDriver": { action: "check-reader", zh: "電腦的晶片卡服務沒有執行。請確認讀卡機已接上電腦，重新開機後再試。", en: "The computer's smart-card service is not running. Check that the card reader is plugged in, restart the computer and try again." },
    "UrlRefused": { action: "use-bank-site", zh: "本網頁不能使用晶片金融卡。請直接從銀行的網站進入網路ATM。", en: "This page may not use your chip card. Open the web ATM from your bank's own website." },
    "NoContext": { action: "reload", zh: "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "NoSuchReader": { action: "check-reader", zh: "找不到選擇的讀卡機。請確認讀卡機已接上電腦，重新選擇讀卡機後再試。", en: "The chosen card reader cannot be found. Check that it is plugged in, choose it again and try again." },
    "NoCard": { action: "insert-card", zh: "讀卡機內沒有晶片金融卡。請插入晶片金融卡後再試。", en: "There is no chip card in the card reader. Insert your chip card and try again." },
    "ReaderHeld": { action: "close-other-program", zh: "晶片金融卡正被其他程式使用。請關閉其他使用讀卡機的程式後再試。", en: "Another program is using the chip card. Close the other programs that use the card reader and try again." },
    "NotConnected": { action: "reload", zh: "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "PinError": { action: "enter-pin", zh: "密碼錯誤。請重新輸入晶片金融卡密碼；連續輸入錯誤三次，卡片將被鎖住。", en: "Wrong PIN. Enter your chip card's PIN again; after three wrong PINs the card locks itself." },
    "CardLocked": { action: "call-bank", zh: "密碼連續輸入錯誤，晶片金融卡已被鎖住。請攜帶卡片洽發卡銀行辦理。", en: "Your chip card is locked after three wrong PINs. Take it to your bank." },
    "PinNotVerified": { action: "reload", zh: "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "NotBanksServer": { action: "reload", zh: "無法確認這是銀行的網站，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "This site could not be confirmed as your bank's; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "CardChanged": { action: "insert-card", zh: "晶片金融卡已被拔出或更換。請插入晶片金融卡後重新開始交易。", en: "The chip card was pulled out or changed. Insert your chip card and start again." },
    "UserCancel": { action: "retry", zh: "您已取消交易，交易未進行。如有需要，請重新開始。", en: "You cancelled: nothing was done. Start again if you wish." },
    "UserTimeout": { action: "retry", zh: "確認時間已過，交易已取消，交易未進行。請重新開始，並在時間內完成確認。", en: "The time to confirm ran out: nothing was done. Start again and confirm in time." },
    "NoSuchAccount": { action: "check-card", zh: "這張晶片金融卡沒有選擇的帳號。請確認帳號後再試。", en: "This chip card has no such account. Check the account you chose and try again." },
    "BadReaderName": { action: "check-reader", zh: "讀卡機選擇有誤。請重新選擇讀卡機後再試。", en: "The card reader was not chosen right. Choose your card reader again and try again." },
    "BadReaderType": { action: "check-reader", zh: "選擇的讀卡機種類與這台讀卡機不符。請確認是一般讀卡機或有密碼鍵盤的讀卡機後再試。", en: "The reader type chosen does not fit this card reader. Check whether it is an ordinary reader or one with its own PIN pad, and try again." },
    "BadSessionKey": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadFdId": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadFdChkCode": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadAccountNo": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadPCode": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadInBankNo": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadInAccountNo": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadAmount": { action: "reload", zh: "交易金額有誤，交易未進行。請確認金額後再試。", en: "The amount was not valid: nothing was done. Check the amount and try again." },
    "BadServerDateTime": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadFeeType": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadFeeName": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadMerchantId": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "KeyAuthError": { action: "reload", zh: "晶片金融卡驗證失敗，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The chip card could not be verified: nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadTransactionType": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadApplyKind": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "BadApplyValues": { action: "call-bank", zh: "申辦資料過長，無法完整顯示，交易未進行。請與銀行聯絡。", en: "The application's details are too long to be shown: nothing was done. Call your bank." },
    "PinTooLong": { action: "enter-pin", zh: "密碼過長。請輸入最多 16 位數字的晶片金融卡密碼。", en: "The PIN is too long. Enter your chip card's PIN, at most 16 digits." },
    "SCARD_E_INVALID_HANDLE": { action: "reload", zh: "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "SCARD_E_TIMEOUT": { action: "wait", zh: "讀卡機沒有回應。請稍候再試。", en: "The card reader did not answer. Wait a moment and try again." },
    "SCARD_E_NOT_TRANSACTED": { action: "wait", zh: "讀卡機正在讀取晶片金融卡。請稍候再試。", en: "The card reader is still reading the chip card. Wait a moment and try again." },
    "SCARD_E_NOT_READY": { action: "wait", zh: "讀卡機或晶片金融卡尚未就緒。請稍候再試。", en: "The card reader or the chip card is not ready yet. Wait a moment and try again." },
    "SCARD_E_READER_UNAVAILABLE": { action: "check-reader", zh: "讀卡機目前無法使用。請確認讀卡機已接上電腦後再試。", en: "The card reader cannot be used now. Check that it is plugged in and try again." },
    "SCARD_E_SERVICE_STOPPED": { action: "check-reader", zh: "電腦的晶片卡服務已停止。請重新插拔讀卡機，或重新開機後再試。", en: "The computer's smart-card service stopped. Plug the card reader in again, or restart the computer, and try again." },
    "SCARD_E_UNKNOWN_CARD": { action: "insert-card", zh: "讀卡機內的卡片無法使用。請插入晶片金融卡。", en: "The card in the reader cannot be used. Insert your chip card." },
    "SCARD_E_CARD_UNSUPPORTED": { action: "insert-card", zh: "讀卡機內的卡片無法使用。請插入晶片金融卡。", en: "The card in the reader cannot be used. Insert your chip card." },
    "SCARD_F_COMM_ERROR": { action: "check-card", zh: "無法讀取晶片金融卡。請將卡片拔出後重新插入再試；若仍不行，卡片可能已損壞，請洽發卡銀行。", en: "The chip card cannot be read. Pull it out, put it back in and try again; if it stays so, the card may be faulty: take it to your bank." },
    "SCARD_W_UNRESPONSIVE_CARD": { action: "check-card", zh: "無法讀取晶片金融卡。請將卡片拔出後重新插入再試；若仍不行，卡片可能已損壞，請洽發卡銀行。", en: "The chip card cannot be read. Pull it out, put it back in and try again; if it stays so, the card may be faulty: take it to your bank." },
    "SCARD_W_UNPOWERED_CARD": { action: "check-card", zh: "無法讀取晶片金融卡。請將卡片拔出後重新插入再試；若仍不行，卡片可能已損壞，請洽發卡銀行。", en: "The chip card cannot be read. Pull it out, put it back in and try again; if it stays so, the card may be faulty: take it to your bank." },
    "card-service": { action: "check-reader", zh: "讀卡機或晶片卡服務發生問題。請確認讀卡機已接好、晶片金融卡已插入後再試。", en: "Something went wrong with the card reader or the smart-card service. Check that the reader is plugged in and the chip card inserted, and try again." },
    "unknown": { action: "reload", zh: "發生無法辨識的錯誤。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡並告知錯誤代碼。", en: "Something unexpected went wrong. Reload the page and try again; if it happens again, call your bank and tell them the code." },
    "no-extension": { action: "switch-extension-on", zh: "瀏覽器的 KEL WebATM 擴充功能未安裝或已關閉。請安裝或開啟擴充功能後，重新整理網頁。", en: "The KEL WebATM extension is not installed or switched off in this browser. Install it or switch it on, then reload the page." },
    "no-origin": { action: "reload", zh: "瀏覽器沒有告知網頁的來源，無法使用晶片金融卡。請重新整理網頁後再試。", en: "The browser did not say where this page comes from. Reload the page and try again." },
    "no-host": { action: "install", zh: "電腦上的 KEL WebATM 讀卡程式未安裝或無法啟動。請安裝讀卡程式後，重新整理網頁。", en: "The KEL WebATM card program is not installed on this computer or could not start. Install it, then reload the page." },
    "host-removed": { action: "install", zh: "電腦上的 KEL WebATM 讀卡程式已被移除。請重新安裝讀卡程式後，重新整理網頁。", en: "The KEL WebATM card program was removed from this computer. Install it again, then reload the page." },
    "no-settings": { action: "install", zh: "KEL WebATM 讀卡程式尚未在這台電腦上設定完成。請重新安裝讀卡程式，或與銀行聯絡。", en: "The KEL WebATM card program is not set up on this computer. Install it again, or call your bank." },
    "no-module": { action: "install", zh: "KEL WebATM 讀卡程式不完整，無法啟動。請重新安裝讀卡程式。", en: "The KEL WebATM card program is incomplete and cannot start. Install it again." },
    "refused": { action: "use-bank-site", zh: "本網頁不能使用晶片金融卡。請直接從銀行的網站進入網路ATM。", en: "This page may not use your chip card. Open the web ATM from your bank's own website." },
    "busy": { action: "reload", zh: "本網頁已在使用晶片金融卡。請重新整理網頁後再試。", en: "This page is using the chip card already. Reload the page and try again." },
    "host-exited": { action: "reload", zh: "讀卡程式已停止，交易可能已完成也可能未完成。請先查詢交易結果，不要重複交易，再重新整理網頁。", en: "The card program stopped; the transaction may or may not have gone through. Check its result before doing it again, then reload the page." },
    "timeout": { action: "reload", zh: "讀卡程式沒有回應。請重新整理網頁後再試。", en: "The card program did not answer. Reload the page and try again." },
    "closed": { action: "reload", zh: "與晶片金融卡的連線已結束。請重新整理網頁後再試。", en: "The connection to the chip card has ended. Reload the page and try again." },
    "unknown-method": { action: "reload", zh: "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "unknown-property": { action: "reload", zh: "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "bad-request": { action: "reload", zh: "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "too-large": { action: "reload", zh: "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "failed": { action: "reload", zh: "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "no-page": { action: "reload", zh: "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "not-open": { action: "reload", zh: "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "already-open": { action: "reload", zh: "網頁操作發生錯誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The page made a mistake; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "bad-value": { action: "reload", zh: "交易資料有誤，交易未進行。請重新整理網頁後再試；若仍無法使用，請與銀行聯絡。", en: "The transaction's details were not valid; nothing was done. Reload the page and try again; if it happens again, call your bank." },
    "update-library": { action: "call-bank", zh: "銀行網頁的讀卡元件版本過舊，無法使用。請與銀行聯絡。", en: "The bank's page uses an old version of the card library. Call your bank." },
    "update-extension": { action: "update-extension", zh: "瀏覽器的 KEL WebATM 擴充功能版本過舊。請更新擴充功能後，重新整理網頁。", en: "The KEL WebATM extension in this browser is too old. Update it, then reload the page." },
    "update-host": { action: "update-program", zh: "電腦上的 KEL WebATM 讀卡程式版本過舊。請更新讀卡程式後，重新整理網頁。", en: "The KEL WebATM card program on this computer is too old. Update it, then reload the page." },
  };
  var HOST_PROTOCOL = 1;

  // The page library's one source. build-tools/page-reference puts the module's
  // tables in front of it (VERSION, PROTOCOL, HOST_PROTOCOL, METHODS,
  // PROPERTIES, VALUE_CHECKS, STATUS, STATUS_NAMES, CUSTOMER_TEXTS) and wraps it twice: kelwebatm-bridge.js (a classic script
  // defining the global KelWebAtm) and kelwebatm-bridge.mjs (an ES module).
  // Written for old engines too (no arrow functions, no async): the classic
  // build also runs in browsers that still load the plug-in.

  var MIME = "application/kel-webatm-plugin";
  var HELLO = "kelwebatm-bridge-hello";
  var PRESENT = "kelwebatm-bridge-present";
  var PROBE = "kelwebatm-bridge-probe";
  var TO_RELAY = "kelwebatm-bridge-request";
  var TO_PAGE = "kelwebatm-bridge-reply";
  var MAX_REQUEST_CHARS = 60000;
  // How long connect() waits for the extension to answer. At a browser's start
  // the extension may come to the first page late: the hello is said again
  // until then.
  var DEFAULT_WAIT_MS = 3000;
  var HELLO_AGAIN_MS = 100;
  var TEXTS = {
    "no-extension": "The KEL WebATM extension is not installed or switched off in this browser (to switch it on: chrome://extensions, or in Firefox about:addons, Extensions), and the browser has no KEL WebATM plug-in.",
    "no-host": "The KEL WebATM card program is not installed or could not start",
    "host-exited": "The KEL WebATM card program stopped",
    "closed": "The card session is closed; reconnect first."
  };

  function KelWebAtmError(code, message, fields) {
    var e = new Error(message);
    this.name = "KelWebAtmError";
    this.code = code;
    this.message = message;
    this.stack = e.stack;
    if (fields) for (var k in fields) if (Object.prototype.hasOwnProperty.call(fields, k)) this[k] = fields[k];
  }
  KelWebAtmError.prototype = Object.create(Error.prototype);
  KelWebAtmError.prototype.constructor = KelWebAtmError;

  function errorOf(wire) {
    var code = wire && typeof wire.name === "string" ? wire.name : "failed";
    var message = wire && typeof wire.message === "string" ? wire.message : code;
    if (TEXTS[code] && code !== "closed") message = TEXTS[code] + (message && message !== code ? ": " + message : ".");
    return new KelWebAtmError(code, message);
  }

  // Why a session ended, by the code the extension closed it with: the page
  // was left (or put in the back-forward cache), the card program exited or
  // fell silent, or the browser dropped the extension's port (the extension
  // was switched off, updated or reloaded).
  var CLOSE_REASONS = { closed: "page-left", "host-exited": "host-exited", timeout: "host-silent", "no-extension": "port-dropped" };
  // What the content script says when the browser drops its port to the relay.
  var PORT_DROPPED = "the extension closed the card session";

  function closeReasonOf(wire) {
    if (wire && typeof wire.reason === "string") return wire.reason;
    var code = wire && wire.name;
    if (code === "host-exited" && wire.message === PORT_DROPPED) return "port-dropped";
    return CLOSE_REASONS[code] || "host-exited";
  }

  function methodNamed(name) {
    for (var i = 0; i < METHODS.length; i++) if (METHODS[i].name === name) return METHODS[i];
    return null;
  }

  // A method's arguments are texts; a number (a reader type read back as one,
  // or a script engine's double) goes as its decimal text.
  function argumentTexts(args) {
    return (args || []).map(function (a) { return typeof a === "number" && isFinite(a) ? String(a) : a; });
  }

  function isInt32(value) {
    return typeof value === "number" && Math.floor(value) === value && value >= -2147483648 && value <= 2147483647;
  }

  // The bytes a text takes as the module gets it (UTF-8); -1 for a text with
  // a lone surrogate, which has none.
  function utf8Length(text) {
    try { return unescape(encodeURIComponent(text)).length; } catch (e) { return -1; }
  }

  // What the module would take silently and then ignore, cut or refuse later:
  // a value of the wrong type, longer than the property keeps, or not of its
  // form.
  function valueProblem(name, value) {
    var p = PROPERTIES[name];
    // Every write of such a property reaches the module, which wipes what it held.
    if (!p || p.everyWrite) return null;
    if (p.type === "number" ? !isInt32(value) : typeof value !== "string")
      return name + " takes " + (p.type === "number" ? "a whole number" : "a text") + ", not " + JSON.stringify(value);
    if (p.most !== undefined) {
      var bytes = utf8Length(value);
      if (bytes < 0) return name + " takes a text of whole characters (this one has a lone surrogate)";
      if (bytes > p.most) return name + " keeps at most " + p.most + " bytes (UTF-8), not " + bytes;
    }
    var check = VALUE_CHECKS[name];
    if (check && !new RegExp(check.pattern).test(value)) return name + " " + check.says + ", not " + JSON.stringify(value);
    return null;
  }

  // A batch slot is one request: exactly one of call, get, set, has.
  var VERBS = ["call", "get", "set", "has"];
  function slotProblem(op) {
    if (!op || typeof op !== "object") return "a batch slot is a request object, not " + JSON.stringify(op);
    var verbs = VERBS.filter(function (v) { return op[v] !== undefined; });
    if (verbs.length === 1) return null;
    return "a batch slot is one of " + VERBS.join(", ") + (verbs.length ? "; this one has " + verbs.join(" and ") : "");
  }

  function copyOf(versions) {
    return { library: versions.library, extension: versions.extension, host: versions.host, module: versions.module };
  }

  // The protocol another part says against ours: who must update. part is
  // "extension" or "host"; the error names the part to update and carries
  // every version known, and both protocols, as fields.
  function protocolProblem(part, theirs, ours, versions) {
    if (theirs === ours) return null;
    var who = part === "host" ? "the KEL WebATM card program" : "the KEL WebATM extension";
    var named = who + (versions[part] ? " (" + versions[part] + ")" : "");
    var fields = { versions: copyOf(versions), protocols: { library: ours } };
    fields.protocols[part] = typeof theirs === "number" ? theirs : null;
    if (typeof theirs === "number" && theirs > ours) {
      fields.part = "library";
      return new KelWebAtmError("update-library", "this page's KEL WebATM page library (" + VERSION + ", protocol " + ours +
        ") is older than " + named + " (protocol " + theirs + "): the bank must update the page library", fields);
    }
    fields.part = part;
    return new KelWebAtmError("update-" + part, named + " speaks protocol " + (typeof theirs === "number" ? theirs : "(none)") +
      ", older than this page's library (" + VERSION + ", protocol " + ours + "): update " +
      (part === "host" ? "the card program" : "the extension"), fields);
  }

  // --- the extension's channel --------------------------------------------

  // Resolves with a link once the card host is ready; rejects when there is no
  // extension (no answer within waitMs), no host, or a protocol of another age.
  //
  // The hello goes with a MessageChannel port (every age of the extension
  // answers on it); the session's requests and answers then go by
  // window.postMessage, tagged with the session the content script chose,
  // which is cheaper in Firefox. The content script takes only messages this
  // frame posts to itself, so another frame or window cannot reach the relay.
  function openBridge(waitMs) {
    return new Promise(function (resolve, reject) {
      if (typeof MessageChannel !== "function") {
        reject(new KelWebAtmError("no-extension", TEXTS["no-extension"]));
        return;
      }
      var link = { kind: "bridge", pending: {}, nextId: 1, closed: false, onclose: null, onevent: null, versions: null };
      var state = "hello";
      var attempt = "c" + Math.random().toString(36).slice(2) + Date.now().toString(36);
      var channels = [];
      var session = null;
      var again = null;
      // What the relay posted before the hello's answer told the session: the
      // channel the answer comes on may be slower than the window.
      var beforeSession = [];
      var timer = setTimeout(function () {
        if (state !== "hello") return;
        fail(new KelWebAtmError("no-extension", TEXTS["no-extension"]));
      }, waitMs);

      function stopHello() {
        clearTimeout(timer);
        clearTimeout(again);
        window.removeEventListener("message", onPresent);
      }
      function closeChannels() {
        channels.forEach(function (c) { c.port1.close(); });
        channels = [];
      }
      function fail(error) {
        state = "gone";
        stopHello();
        closeChannels();
        window.removeEventListener("message", onReply);
        reject(error);
      }
      // The session's end is told once: to the requests still waiting, by
      // their rejection; when none waits, by close. The page's own close()
      // tells nothing.
      function finish(error, reason) {
        if (link.closed) return;
        link.closed = true;
        state = "gone";
        window.removeEventListener("message", onReply);
        closeChannels();
        var pending = link.pending;
        link.pending = {};
        var waiting = Object.keys(pending);
        if (reason) error.reason = reason;
        waiting.forEach(function (id) { pending[id].reject(error); });
        if (reason && !waiting.length && typeof link.onclose === "function") link.onclose(error);
      }

      function receive(m) {
        if (!m || typeof m !== "object") return;
        if (state === "starting") {
          if (m.ready) {
            link.versions.host = typeof m.ready.host === "string" ? m.ready.host : null;
            link.versions.module = typeof m.ready.module === "string" ? m.ready.module : null;
            var problem = protocolProblem("host", m.ready.protocol, HOST_PROTOCOL, link.versions);
            if (problem) {
              send(JSON.stringify({ close: true }));
              fail(problem);
              return;
            }
            state = "ready";
            resolve(link);
          } else if (m.error || m.closed) {
            fail(errorOf(m.error || m.closed));
          }
          return;
        }
        if (state !== "ready") return;
        if (m.closed) {
          finish(errorOf(m.closed), closeReasonOf(m.closed));
          return;
        }
        if (m.event) {
          if (typeof link.onevent === "function" && m.event && typeof m.event.name === "string") link.onevent(m.event);
          return;
        }
        var waiter = m.id !== undefined && m.id !== null ? link.pending[m.id] : null;
        if (!waiter) return;
        delete link.pending[m.id];
        if (m.error) waiter.reject(errorOf(m.error));
        else waiter.resolve(m.value);
      }
      function parsed(text) {
        try { return JSON.parse(text); } catch (e) { return null; }
      }
      function onReply(event) {
        var d = event.data;
        if (event.source !== window || !d || d.type !== TO_PAGE || typeof d.session !== "string" ||
            typeof d.text !== "string") return;
        if (state === "hello") {
          if (beforeSession.length < 64) beforeSession.push(d);
        } else if (session && d.session === session) {
          receive(parsed(d.text));
        }
      }
      window.addEventListener("message", onReply);
      function onPort(channel) {
        return function (event) {
          var m = parsed(event.data);
          if (!m || typeof m !== "object") return;
          if (state === "hello") {
            if (!m.hello) return;
            stopHello();
            // This channel is the session's; the other hellos' go.
            channels.forEach(function (c) { if (c !== channel) c.port1.close(); });
            channels = [channel];
            link.versions = { library: VERSION, extension: typeof m.hello.extension === "string" ? m.hello.extension : null,
                              host: null, module: null };
            var problem = protocolProblem("extension", m.hello.protocol, PROTOCOL, link.versions);
            if (problem) {
              channel.port1.postMessage(JSON.stringify({ close: true }));
              fail(problem);
              return;
            }
            session = typeof m.hello.session === "string" ? m.hello.session : null;
            state = "starting";
            var kept = beforeSession;
            beforeSession = [];
            kept.forEach(function (d) { if (session && d.session === session && state !== "gone") receive(parsed(d.text)); });
            return;
          }
          receive(m);
        };
      }
      function send(text) {
        if (session) window.postMessage({ type: TO_RELAY, session: session, text: text }, "*");
        else channels[0].port1.postMessage(text);
      }
      function hello() {
        if (state !== "hello") return;
        var channel = new MessageChannel();
        channel.port1.onmessage = onPort(channel);
        channels.push(channel);
        window.postMessage({ type: HELLO, attempt: attempt, protocol: PROTOCOL }, "*", [channel.port2]);
        clearTimeout(again);
        again = setTimeout(hello, HELLO_AGAIN_MS);
      }
      // A content script that came late says so: the hello goes again at once.
      function onPresent(event) {
        if (event.source === window && event.data && event.data.type === PRESENT) hello();
      }
      window.addEventListener("message", onPresent);

      link.request = function (message) {
        if (link.closed) return Promise.reject(new KelWebAtmError("closed", TEXTS.closed));
        var id = link.nextId++;
        message.id = id;
        var text = JSON.stringify(message);
        if (text.length > MAX_REQUEST_CHARS)
          return Promise.reject(new KelWebAtmError("too-large", "the request is larger than the card program takes"));
        return new Promise(function (res, rej) {
          link.pending[id] = { resolve: res, reject: rej };
          send(text);
        });
      };
      link.close = function () {
        if (link.closed) return;
        try { send(JSON.stringify({ close: true })); } catch (e) { /* already gone */ }
        finish(new KelWebAtmError("closed", TEXTS.closed), null);
      };

      hello();
    });
  }

  // --- the plug-in, where the browser still loads it ----------------------

  function pluginListed() {
    return !!(global.navigator && navigator.mimeTypes && navigator.mimeTypes[MIME]);
  }

  // The extension's content script, where it is in the page already, cancels
  // this event as it is dispatched. No browser that runs the extension loads
  // plug-ins, so the plug-in list (which Chromium asks of another process,
  // and makes the page wait for) need not be read then.
  function extensionHere() {
    try {
      // The protocol goes with it: the extension opens its relay for one it speaks.
      return typeof CustomEvent === "function" &&
        !window.dispatchEvent(new CustomEvent(PROBE, { cancelable: true, detail: PROTOCOL }));
    } catch (e) {
      return false;
    }
  }

  function openPlugin(waitMs) {
    var embed = document.querySelector('embed[type="' + MIME + '"], object[type="' + MIME + '"]');
    if (!embed) {
      embed = document.createElement("embed");
      embed.setAttribute("type", MIME);
      embed.setAttribute("width", "0");
      embed.setAttribute("height", "0");
      (document.body || document.documentElement).appendChild(embed);
    }
    return new Promise(function (resolve, reject) {
      var started = Date.now();
      (function ready() {
        if (typeof embed.GetComVersion === "function") return resolve(pluginLink(embed));
        if (Date.now() - started > waitMs) return reject(new KelWebAtmError("no-extension", TEXTS["no-extension"]));
        setTimeout(ready, 20);
      })();
    });
  }

  function pluginLink(embed) {
    var link = { kind: "plugin", closed: false, onclose: null,
                 versions: { library: VERSION, extension: null, host: null, module: null } };
    function one(op) {
      try {
        if (op.call !== undefined) {
          if (!methodNamed(op.call)) throw new KelWebAtmError("unknown-method", "no method named " + op.call);
          return { value: embed[op.call].apply(embed, op.args || []) };
        }
        if (op.get !== undefined) return { value: embed[op.get] };
        if (op.set !== undefined) {
          embed[op.set] = op.value;
          return { value: null };
        }
        if (op.has !== undefined)
          return { value: { method: !!methodNamed(op.has), property: !methodNamed(op.has) && op.has in embed } };
        throw new KelWebAtmError("bad-request", "a request is one of call, get, set, has, batch");
      } catch (e) {
        return { error: e instanceof KelWebAtmError ? e : new KelWebAtmError("refused", String(e && e.message || e)) };
      }
    }
    link.request = function (message) {
      if (link.closed) return Promise.reject(new KelWebAtmError("closed", TEXTS.closed));
      return Promise.resolve().then(function () {
        if (message.batch) {
          return message.batch.map(function (op) {
            var r = one(op);
            return r.error ? { error: { name: r.error.code, message: r.error.message } } : r;
          });
        }
        var r = one(message);
        if (r.error) throw r.error;
        return r.value;
      });
    };
    link.close = function () { link.closed = true; };
    return link;
  }

  // --- the card object ----------------------------------------------------

  // What the card host tells of the readers by itself (the bridge only; on the
  // plug-in object a page polls CheckCardInsert and ReaderInsert).
  var CARD_EVENTS = ["cardinserted", "cardremoved", "readerschanged"];

  function Card(link, options) {
    this._options = options;
    this._listeners = [];
    this._cardListeners = {};
    this.onclose = null;
    this.lastStatus = null;
    this.lastMessage = null;
    this._attach(link);
  }

  Card.prototype._attach = function (link) {
    var card = this;
    this._link = link;
    this.transport = link.kind;
    this.versions = link.versions;
    link.onclose = function (error) {
      if (card._link !== link) return;
      if (typeof card.onclose === "function") card.onclose(error);
      card._listeners.slice().forEach(function (f) { f.call(card, error); });
    };
    link.onevent = function (told) {
      if (card._link !== link || CARD_EVENTS.indexOf(told.name) < 0) return;
      var event = { type: told.name, reader: typeof told.reader === "string" ? told.reader : "" };
      if (told.name === "readerschanged")
        event.readers = Array.isArray(told.readers) ? told.readers.filter(function (r) { return typeof r === "string"; }) : [];
      (card._cardListeners[told.name] || []).slice().forEach(function (f) { f.call(card, event); });
    };
  };

  Object.defineProperty(Card.prototype, "closed", { get: function () { return this._link.closed; } });

  // "close": once, when the session ends while no request waits (a waiting
  // request's rejection tells it instead); never for the page's own close().
  // "cardinserted", "cardremoved" (event.reader), "readerschanged" (event.reader
  // came or went; event.readers: those attached now).
  Card.prototype.addEventListener = function (type, listener) {
    if (type === "close" && typeof listener === "function" && this._listeners.indexOf(listener) < 0)
      this._listeners.push(listener);
    if (CARD_EVENTS.indexOf(type) >= 0 && typeof listener === "function") {
      var list = this._cardListeners[type] || (this._cardListeners[type] = []);
      if (list.indexOf(listener) < 0) list.push(listener);
    }
  };
  Card.prototype.removeEventListener = function (type, listener) {
    var i = this._listeners.indexOf(listener);
    if (type === "close" && i >= 0) this._listeners.splice(i, 1);
    var list = CARD_EVENTS.indexOf(type) >= 0 ? this._cardListeners[type] : null;
    if (list && list.indexOf(listener) >= 0) list.splice(list.indexOf(listener), 1);
  };

  Card.prototype.get = function (name) { return this._link.request({ get: name }); };
  Card.prototype.set = function (name, value) {
    var card = this;
    var problem = valueProblem(name, value);
    if (problem) return Promise.reject(new KelWebAtmError("bad-value", problem));
    return this._link.request({ set: name, value: value }).then(function (result) {
      card._remember(name, value);
      return result;
    });
  };
  // The reader the page chose, named again after reconnect().
  Card.prototype._remember = function (name, value) {
    if (name === "ReaderName") this._readerName = value;
  };
  Card.prototype.has = function (name) { return this._link.request({ has: name }); };

  // Each result is {value: ...} or {error: KelWebAtm.Error}, in order.
  Card.prototype.batch = function (ops) {
    var problems = ops.map(function (op) {
      return slotProblem(op) || (op.set !== undefined ? valueProblem(op.set, op.value) : null);
    });
    var sent = [];
    ops.forEach(function (op, i) {
      if (problems[i]) return;
      sent.push(op && op.call !== undefined ? { call: op.call, args: argumentTexts(op.args) } : op);
    });
    var answer = sent.length ? this._link.request({ batch: sent }) : Promise.resolve([]);
    var card = this;
    return answer.then(function (results) {
      var k = 0;
      return ops.map(function (op, i) {
        if (problems[i]) return { error: new KelWebAtmError("bad-value", problems[i]) };
        var r = results[k++];
        if (!r.error && op && op.set !== undefined) card._remember(op.set, op.value);
        return r.error ? { error: errorOf(r.error) } : { value: r.value };
      });
    });
  };

  // {name: value} for every name; rejects with the first failure.
  Card.prototype.getAll = function (names) {
    return this.batch(names.map(function (n) { return { get: n }; })).then(function (results) {
      var out = {};
      for (var i = 0; i < names.length; i++) {
        if (results[i].error) throw results[i].error;
        out[names[i]] = results[i].value;
      }
      return out;
    });
  };

  Card.prototype.close = function () { this._link.close(); };

  // A new card session on the same Card (a new card program for the bridge).
  // The bridge's new program has its driver connected again and the reader the
  // page chose named again, as the old one had: the page calls ConnectCard
  // (lastStatus and lastMessage tell how ConnectDriver went).
  Card.prototype.reconnect = function () {
    var card = this;
    var reader = this._readerName;
    this._link.onclose = null;
    this._link.onevent = null;
    this._link.close();
    return openLink(this._options).then(function (link) {
      card._attach(link);
      if (link.kind !== "bridge") return card;  // the plug-in keeps its driver for the browser's life
      var again = [{ call: "ConnectDriver", args: [] }, { get: "ErrorInfo" }];
      if (typeof reader === "string") again.push({ set: "ReaderName", value: reader });
      return link.request({ batch: again }).then(function (results) {
        if (!results[0].error) {
          card.lastStatus = results[0].value;
          card.lastMessage = results[1].error ? null : results[1].value;
        }
        return card;
      });
    });
  };

  // A method answers its status; the status and the message ErrorInfo then
  // holds come in the same round trip (lastStatus, lastMessage).
  METHODS.forEach(function (method) {
    Card.prototype[method.name] = function () {
      var card = this;
      var call = { call: method.name, args: argumentTexts(Array.prototype.slice.call(arguments)) };
      if (method.answer !== "status") return this._link.request(call);
      return this._link.request({ batch: [call, { get: "ErrorInfo" }] }).then(function (results) {
        if (results[0].error) throw errorOf(results[0].error);
        card.lastStatus = results[0].value;
        card.lastMessage = results[1].error ? null : results[1].value;
        return results[0].value;
      });
    };
  });

  // What a page tells its customer of a status (a number, or its name) or of
  // a rejection (its KelWebAtm.Error, or its code): {code, name, action, text}.
  // lang: "zh-TW" (the default) or "en".
  function describe(what, lang) {
    var code = what && typeof what === "object" ? what.code : what;
    var key = "unknown";
    if (typeof code === "number") key = STATUS_NAMES[String(code)] || (code < 0 ? "card-service" : "unknown");
    else if (typeof code === "string" && CUSTOMER_TEXTS[code] && !STATUS.hasOwnProperty(code)) key = code;
    else if (typeof code === "string" && STATUS.hasOwnProperty(code)) key = STATUS_NAMES[String(STATUS[code])];
    var row = CUSTOMER_TEXTS[key] || (key.indexOf("SCARD_") === 0 ? CUSTOMER_TEXTS["card-service"] : CUSTOMER_TEXTS.unknown);
    var english = typeof lang === "string" && /^en\b/i.test(lang);
    return { code: code === undefined ? null : code, name: key, action: row.action, text: english ? row.en : row.zh };
  }

  // A status's own name, or null for a code the module does not answer.
  function statusName(code) {
    return STATUS_NAMES.hasOwnProperty(String(code)) ? STATUS_NAMES[String(code)] : null;
  }

  function openLink(options) {
    // Asked even when no plug-in is wanted: the extension opens its relay on it.
    var extension = extensionHere();
    if (options.plugin !== false && !extension && pluginListed()) return openPlugin(options.timeout);
    return openBridge(options.timeout);
  }

  function withDefaults(options) {
    var o = { timeout: DEFAULT_WAIT_MS, plugin: true };
    if (options) for (var k in options) if (Object.prototype.hasOwnProperty.call(options, k)) o[k] = options[k];
    return o;
  }

  // options.timeout: how long to wait for the extension to answer, in ms
  // (default DEFAULT_WAIT_MS); options.plugin: false to never use a plug-in.
  function connect(options) {
    var o = withDefaults(options);
    return openLink(o).then(function (link) { return new Card(link, o); });
  }

  // Every part's version, card or none: a session opened and closed at once.
  // Never rejects: a part that could not be reached is null, and error says
  // why (an update-* error's versions are the ones it saw).
  function versions(options) {
    return openLink(withDefaults(options)).then(function (link) {
      var v = copyOf(link.versions);
      link.onclose = null;
      link.close();
      v.error = null;
      return v;
    }, function (e) {
      var v = e && e.versions ? copyOf(e.versions) : { library: VERSION, extension: null, host: null, module: null };
      v.error = e;
      return v;
    });
  }

  var KelWebAtm = {
    version: VERSION,
    protocol: PROTOCOL,
    connect: connect,
    versions: versions,
    describe: describe,
    statusName: statusName,
    Error: KelWebAtmError,
    Status: STATUS,
    methods: METHODS.map(function (m) { return m.name; })
  };

  return KelWebAtm;
})(globalThis);

// Bound after the library is made: inside it, Error is the script's own.
const KelWebAtmError = KelWebAtm.Error;
const { version, protocol, connect, versions, describe, statusName, Status, methods } = KelWebAtm;
export { version, protocol, connect, versions, describe, statusName, KelWebAtmError as Error, Status, methods };
