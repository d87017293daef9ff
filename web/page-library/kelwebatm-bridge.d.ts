// KEL WebATM page library (kelwebatm-bridge.js, kelwebatm-bridge.mjs): declarations for page authors.
// Written by build-tools/page-reference from the module's own tables; do not edit
// by hand: `cmake --build <build> --target page-interface-doc` writes it anew.
//
// As an ES module:  import * as KelWebAtm from "kelwebatm-bridge";
// As a script:      /// <reference path="kelwebatm-bridge.d.ts" />, then the global KelWebAtm.

export as namespace KelWebAtm;

/** The product version of this library. */
export const version: string;
/** The protocol this library speaks with the extension. */
export const protocol: number;

/** The reader types SetReaderType takes: 1 an ordinary reader, 2 and 3 readers with a PIN pad of their own. */
export type ReaderType = 1 | 2 | 3;

/** The module's methods: each answers a status (0: success; Status names them; lastMessage has the message). */
export interface Methods {
  GetComVersion(): Promise<string>;
  ConnectDriver(): Promise<number>;
  DisconnectDriver(): Promise<number>;
  ListReadersName(): Promise<number>;
  CheckCardInsert(): Promise<number>;
  ConnectCard(): Promise<number>;
  DisconnectCard(): Promise<number>;
  CheckCardChange(): Promise<number>;
  ReadBasicData(): Promise<number>;
  ReadAuthInAcctNo(): Promise<number>;
  SetReaderType(readerType: ReaderType | `${ReaderType}`): Promise<number>;
  VerifyPIN(pin: string): Promise<number>;
  ChangePIN(oldPin: string, newPin: string): Promise<number>;
  DoLoginTAC(): Promise<number>;
  DoInquiryTAC(pin: string): Promise<number>;
  DoTransferTAC(pin: string): Promise<number>;
  DoNBTransferTAC(pin: string): Promise<number>;
  DoPayTaxTAC(pin: string): Promise<number>;
  DoPayFeeTAC(pin: string): Promise<number>;
  DoPayMoneyTAC(pin: string): Promise<number>;
  ReadTACLog(): Promise<number>;
  GetAtmCode(first: string, second: string, third: string): Promise<number>;
  DoActiveTAC(): Promise<number>;
  SetCardActive(): Promise<number>;
  SetPinActive(): Promise<number>;
  SetCardData(): Promise<number>;
  DoApplyTAC(first: string, labels: string, values: string, fourth: string): Promise<number>;
  DoInput(): Promise<number>;
}

export type MethodName = keyof Methods;

/** The values a page may read (get, getAll). */
export interface Readable {
  ReaderName: string;
  ReaderType: number;
  ReaderInsert: string;
  custId: string;
  CTelNo: string;
  ApplyType: number;
  aSetData: string;
  aAccountNo0: string;
  aAccountNo1: string;
  aAccountNo2: string;
  aAccountNo3: string;
  aAccountNo4: string;
  aAccountNo5: string;
  aAccountNo6: string;
  aAccountNo7: string;
  aAuthInAccountNo0: string;
  aAuthInAccountNo1: string;
  aAuthInAccountNo2: string;
  aAuthInAccountNo3: string;
  aAuthInAccountNo4: string;
  aAuthInAccountNo5: string;
  aAuthInAccountNo6: string;
  aAuthInAccountNo7: string;
  ErrorInfo: string;
  shSW12: string;
  ReaderCount: number;
  Reader0: string;
  Reader1: string;
  Reader2: string;
  Reader3: string;
  Reader4: string;
  Reader5: string;
  Reader6: string;
  Reader7: string;
  Reader8: string;
  Reader9: string;
  CardChange: string;
  CardNo: string;
  IssuerBankNo: string;
  CardRemark: string;
  MasterAccountNo: string;
  AccountNo0: string;
  AccountNo1: string;
  AccountNo2: string;
  AccountNo3: string;
  AccountNo4: string;
  AccountNo5: string;
  AccountNo6: string;
  AccountNo7: string;
  AccountCount: number;
  AuthInBankNo0: string;
  AuthInBankNo1: string;
  AuthInBankNo2: string;
  AuthInBankNo3: string;
  AuthInBankNo4: string;
  AuthInBankNo5: string;
  AuthInBankNo6: string;
  AuthInBankNo7: string;
  AuthInAccountNo0: string;
  AuthInAccountNo1: string;
  AuthInAccountNo2: string;
  AuthInAccountNo3: string;
  AuthInAccountNo4: string;
  AuthInAccountNo5: string;
  AuthInAccountNo6: string;
  AuthInAccountNo7: string;
  AuthInCount: number;
  TAC: string;
  IccSeqNo: string;
  EncOutAccountNo: string;
  SessionTAC: string;
  TACLog0: string;
  TACLog1: string;
  TACLog2: string;
  TACLog3: string;
  TACLog4: string;
  TACLog5: string;
  TACLog6: string;
  TACLog7: string;
  TACLog8: string;
  TACLog9: string;
  RandomNo: string;
  EncID: string;
  Value: string;
  ValueTAC: string;
}

export type ReadableName = keyof Readable;

/** The values a page may write (set); a text of 200 characters or more is ignored. */
export interface Writable {
  ReaderName: string;
  ReaderType: number;
  ReaderInsert: string;
  custId: string;
  CTelNo: string;
  ApplyType: number;
  aSetData: string;
  aAccountNo0: string;
  aAccountNo1: string;
  aAccountNo2: string;
  aAccountNo3: string;
  aAccountNo4: string;
  aAccountNo5: string;
  aAccountNo6: string;
  aAccountNo7: string;
  aAuthInAccountNo0: string;
  aAuthInAccountNo1: string;
  aAuthInAccountNo2: string;
  aAuthInAccountNo3: string;
  aAuthInAccountNo4: string;
  aAuthInAccountNo5: string;
  aAuthInAccountNo6: string;
  aAuthInAccountNo7: string;
  SessionKey: string;
  nono: string;
  PCode: string;
  FdId: string;
  FdChkCode: string;
  AccountNo: string;
  InBankNo: string;
  ServerDateTime: string;
  InAccountNo: string;
  AgentBankNo: string;
  FeeName: string;
  FeeType: string;
  Kind: string;
  AccountName: string;
  MerchantId: string;
  Key: string;
  aPIN: string;
  Amount: string;
}

export type WritableName = keyof Writable;

/** The statuses a method answers, by name (the PC/SC codes by the service's names). */
export const Status: {
  readonly Success: 0;
  readonly UrlRefused: 5004;
  readonly NoCard: 5013;
  readonly NotConnected: 5021;
  readonly PinError: 5031;
  readonly CardLocked: 5032;
  readonly PinNotVerified: 5033;
  readonly NotBanksServer: 5034;
  readonly CardChanged: 5035;
  readonly UserCancel: 5036;
  readonly UserTimeout: 5037;
  readonly NoSuchAccount: 5038;
  readonly BadReaderName: 5041;
  readonly BadReaderType: 5042;
  readonly BadSessionKey: 5043;
  readonly BadFdId: 5044;
  readonly BadFdChkCode: 5045;
  readonly BadAccountNo: 5046;
  readonly BadPCode: 5047;
  readonly BadInBankNo: 5049;
  readonly BadInAccountNo: 5050;
  readonly BadAmount: 5051;
  readonly BadServerDateTime: 5052;
  readonly BadFeeType: 5053;
  readonly BadFeeName: 5054;
  readonly BadMerchantId: 5057;
  readonly KeyAuthError: 5058;
  readonly BadApplyValues: 5073;
  readonly NoContext: 5011;
  readonly BadTransactionType: 5071;
  readonly BadApplyKind: 5072;
  readonly PinTooLong: 6002;
  readonly NoDriver: 5001;
  readonly NoSuchReader: 5012;
  readonly ReaderHeld: 5014;
  readonly SCARD_F_INTERNAL_ERROR: -2146435071;
  readonly SCARD_E_CANCELLED: -2146435070;
  readonly SCARD_E_INVALID_HANDLE: -2146435069;
  readonly SCARD_E_INVALID_PARAMETER: -2146435068;
  readonly SCARD_E_INVALID_TARGET: -2146435067;
  readonly SCARD_E_NO_MEMORY: -2146435066;
  readonly SCARD_F_WAITED_TOO_LONG: -2146435065;
  readonly SCARD_E_INSUFFICIENT_BUFFER: -2146435064;
  /** @deprecated the same code as NoSuchReader */
  readonly SCARD_E_UNKNOWN_READER: 5012;
  readonly SCARD_E_TIMEOUT: -2146435062;
  /** @deprecated the same code as ReaderHeld */
  readonly SCARD_E_SHARING_VIOLATION: 5014;
  /** @deprecated the same code as NoCard */
  readonly SCARD_E_NO_SMARTCARD: 5013;
  readonly SCARD_E_UNKNOWN_CARD: -2146435059;
  readonly SCARD_E_CANT_DISPOSE: -2146435058;
  readonly SCARD_E_PROTO_MISMATCH: -2146435057;
  readonly SCARD_E_NOT_READY: -2146435056;
  readonly SCARD_E_INVALID_VALUE: -2146435055;
  readonly SCARD_E_SYSTEM_CANCELLED: -2146435054;
  readonly SCARD_F_COMM_ERROR: -2146435053;
  readonly SCARD_F_UNKNOWN_ERROR: -2146435052;
  readonly SCARD_E_INVALID_ATR: -2146435051;
  readonly SCARD_E_NOT_TRANSACTED: -2146435050;
  readonly SCARD_E_READER_UNAVAILABLE: -2146435049;
  readonly SCARD_E_PCI_TOO_SMALL: -2146435047;
  readonly SCARD_E_READER_UNSUPPORTED: -2146435046;
  readonly SCARD_E_DUPLICATE_READER: -2146435045;
  readonly SCARD_E_CARD_UNSUPPORTED: -2146435044;
  /** @deprecated the same code as NoDriver */
  readonly SCARD_E_NO_SERVICE: 5001;
  readonly SCARD_E_SERVICE_STOPPED: -2146435042;
  readonly SCARD_E_UNSUPPORTED_FEATURE: -2146435041;
  readonly SCARD_W_UNRESPONSIVE_CARD: -2146434971;
  readonly SCARD_W_UNPOWERED_CARD: -2146434970;
  /** @deprecated the same code as CardChanged */
  readonly SCARD_W_RESET_CARD: 5035;
  /** @deprecated the same code as CardChanged */
  readonly SCARD_W_REMOVED_CARD: 5035;
};

/** Each code's own name. */
export type StatusName =
  | "Success"
  | "UrlRefused"
  | "NoCard"
  | "NotConnected"
  | "PinError"
  | "CardLocked"
  | "PinNotVerified"
  | "NotBanksServer"
  | "CardChanged"
  | "UserCancel"
  | "UserTimeout"
  | "NoSuchAccount"
  | "BadReaderName"
  | "BadReaderType"
  | "BadSessionKey"
  | "BadFdId"
  | "BadFdChkCode"
  | "BadAccountNo"
  | "BadPCode"
  | "BadInBankNo"
  | "BadInAccountNo"
  | "BadAmount"
  | "BadServerDateTime"
  | "BadFeeType"
  | "BadFeeName"
  | "BadMerchantId"
  | "KeyAuthError"
  | "BadApplyValues"
  | "NoContext"
  | "BadTransactionType"
  | "BadApplyKind"
  | "PinTooLong"
  | "NoDriver"
  | "NoSuchReader"
  | "ReaderHeld"
  | "SCARD_F_INTERNAL_ERROR"
  | "SCARD_E_CANCELLED"
  | "SCARD_E_INVALID_HANDLE"
  | "SCARD_E_INVALID_PARAMETER"
  | "SCARD_E_INVALID_TARGET"
  | "SCARD_E_NO_MEMORY"
  | "SCARD_F_WAITED_TOO_LONG"
  | "SCARD_E_INSUFFICIENT_BUFFER"
  | "SCARD_E_TIMEOUT"
  | "SCARD_E_UNKNOWN_CARD"
  | "SCARD_E_CANT_DISPOSE"
  | "SCARD_E_PROTO_MISMATCH"
  | "SCARD_E_NOT_READY"
  | "SCARD_E_INVALID_VALUE"
  | "SCARD_E_SYSTEM_CANCELLED"
  | "SCARD_F_COMM_ERROR"
  | "SCARD_F_UNKNOWN_ERROR"
  | "SCARD_E_INVALID_ATR"
  | "SCARD_E_NOT_TRANSACTED"
  | "SCARD_E_READER_UNAVAILABLE"
  | "SCARD_E_PCI_TOO_SMALL"
  | "SCARD_E_READER_UNSUPPORTED"
  | "SCARD_E_DUPLICATE_READER"
  | "SCARD_E_CARD_UNSUPPORTED"
  | "SCARD_E_SERVICE_STOPPED"
  | "SCARD_E_UNSUPPORTED_FEATURE"
  | "SCARD_W_UNRESPONSIVE_CARD"
  | "SCARD_W_UNPOWERED_CARD"
  ;

/** What describe() asks the customer to do. */
export type CustomerAction =
  | "none"  // nothing: it worked
  | "retry"  // start again, if they wish
  | "insert-card"  // put the chip card in the reader
  | "check-card"  // check the card or the account chosen; a faulty card goes to the bank
  | "check-reader"  // check the card reader: plugged in, the right one chosen
  | "enter-pin"  // type the PIN again
  | "close-other-program"  // close the other program that uses the card reader
  | "wait"  // wait a moment, then try again
  | "reload"  // reload the page and try again; call the bank if it stays
  | "call-bank"  // call or visit the bank
  | "use-bank-site"  // open the web ATM from the bank's own site
  | "switch-extension-on"  // install or switch on the browser extension
  | "install"  // install the card program (again)
  | "update-extension"  // update the browser extension
  | "update-program"  // update the card program
  ;

/** What a rejection's code says. */
export type ErrorCode =
  | "no-extension"  // no extension answered (and the browser lists no plug-in)
  | "no-origin"  // the browser did not say where the page comes from
  | "no-host"  // the card program is not installed or could not start
  | "host-removed"  // the card program was removed while the admin's policy still installs the extension (the message says which policy files to remove)
  | "no-settings"  // the card program is not set up on this computer (its standard error and `webatm doctor` say why)
  | "no-module"  // the card program cannot load the card module
  | "refused"  // the card module said no: this page's origin may not use the card, or the module's own message
  | "busy"  // this page or one of its frames holds a card session already
  | "host-exited"  // the card program stopped during the session
  | "timeout"  // the card program did not answer in time; the session is closed
  | "closed"  // the card session is closed; reconnect() opens a new one
  | "unknown-method"  // the module has no method of that name
  | "unknown-property"  // the module has no property of that name
  | "bad-request"  // the request is not one the card program takes
  | "too-large"  // the request or its answer is larger than the browser carries
  | "failed"  // the module failed the call without a message
  | "no-page"  // the module did not open the page
  | "not-open"  // a request came before the page was open
  | "already-open"  // the page was opened twice
  | "bad-value"  // the page library did not send a value the module would not take (its message says what the property takes)
  | "update-library"  // the extension or the card program speaks a newer protocol than this page library: the bank updates the page library
  | "update-extension"  // the extension speaks an older protocol than this page library: the customer updates the extension
  | "update-host"  // the card program speaks an older protocol than this page library: the customer updates the card program
  ;

/** A request of a batch, with its arguments or value as the method or property takes them; one verb a slot. */
export type CallRequest = {
  [M in MethodName]: (Parameters<Methods[M]> extends [] ? { call: M; args?: readonly [] } : { call: M; args: Readonly<Parameters<Methods[M]>> })
    & { get?: never; set?: never; has?: never };
}[MethodName];
export type GetRequest = { [N in ReadableName]: { get: N; call?: never; set?: never; has?: never } }[ReadableName];
export type SetRequest = { [N in WritableName]: { set: N; value: Writable[N]; call?: never; get?: never; has?: never } }[WritableName];
export type HasRequest = { has: string; call?: never; get?: never; set?: never };
export type Request = CallRequest | GetRequest | SetRequest | HasRequest;

/** What a request answers. */
export type Answer<R> =
  R extends { call: infer M extends MethodName } ? Awaited<ReturnType<Methods[M]>>
  : R extends { get: infer N extends ReadableName } ? Readable[N]
  : R extends { set: WritableName } ? null
  : R extends { has: string } ? { method: boolean; property: boolean }
  : never;

/** One slot of a batch's answer: the request's answer, or its error. */
export type Result<T> = { value: T } | { error: Error };

/** Why a session ended: the page was left, the card program exited or fell silent, the browser dropped the extension's port. */
export type CloseReason = "page-left" | "host-exited" | "host-silent" | "port-dropped";

/** The part an update-* error asks to update. */
export type Part = "library" | "extension" | "host";

export class Error extends globalThis.Error {
  readonly name: "KelWebAtmError";
  readonly code: ErrorCode;
  /** Set when the session ended (on close, and on the rejections of the requests it cut). */
  readonly reason?: CloseReason;
  /** update-*: the part to update, the versions and the protocols seen. */
  readonly part?: Part;
  readonly versions?: Versions;
  readonly protocols?: { library: number; extension?: number | null; host?: number | null };
}

/** What to tell the customer of a status or an error: describe(). */
export interface Description {
  /** The status or error code asked about. */
  code: number | string | null;
  /** The status's own name or the error's code; "unknown" for a code that is neither. */
  name: string;
  action: CustomerAction;
  /** The customer's text in the language asked for. */
  text: string;
}

/** What to tell a status or an error to the customer with; lang "zh-TW" (default) or "en". */
export function describe(codeOrError: number | string | Error | { code: number | string }, lang?: "zh-TW" | "en" | string): Description;
/** A status's own name (Status's key without the older aliases), or null for a code the module does not answer. */
export function statusName(code: number): StatusName | null;
/** Every part's version, with a card or without; never rejects: error says why a part is null. */
export function versions(options?: ConnectOptions): Promise<Versions & { error: Error | null }>;

export interface ConnectOptions {
  /** How long to wait for the extension to answer, in ms (default 3000). */
  timeout?: number;
  /** false: never use the plug-in, even where the browser lists it. */
  plugin?: boolean;
}

/** The versions of the parts; null where the transport has none (the plug-in has no extension or host). */
export interface Versions {
  library: string;
  extension: string | null;
  host: string | null;
  module: string | null;
}

/** A card gone into or out of a reader, or a reader come or gone (told through the bridge only). */
export interface CardEvent {
  readonly type: "cardinserted" | "cardremoved" | "readerschanged";
  /** The reader whose card moved, or that came or went. */
  readonly reader: string;
  /** readerschanged: the readers attached now. */
  readonly readers?: string[];
}

export interface Card extends Methods {
  /** "bridge" through the extension, "plugin" through the plug-in object. */
  readonly transport: "bridge" | "plugin";
  readonly closed: boolean;
  readonly versions: Versions;
  /** The status the last method answered, and the message ErrorInfo then held (same round trip). */
  readonly lastStatus: number | null;
  readonly lastMessage: string | null;
  /**
   * Called once when the session ends while no request waits (a waiting request's rejection tells it
   * instead, with the same error and reason); never for the page's own close() or reconnect().
   */
  onclose: ((error: Error) => void) | null;
  addEventListener(type: "close", listener: (error: Error) => void): void;
  removeEventListener(type: "close", listener: (error: Error) => void): void;
  addEventListener(type: CardEvent["type"], listener: (event: CardEvent) => void): void;
  removeEventListener(type: CardEvent["type"], listener: (event: CardEvent) => void): void;
  get<N extends ReadableName>(name: N): Promise<Readable[N]>;
  /** Rejects with "bad-value" for a value the module would not take, or would cut or drop (too long in UTF-8). */
  set<N extends WritableName>(name: N, value: Writable[N]): Promise<null>;
  has(name: string): Promise<{ method: boolean; property: boolean }>;
  /** Several reads in one round trip; rejects with the first failure. */
  getAll<const N extends ReadableName>(names: readonly N[]): Promise<{ [K in N]: Readable[K] }>;
  /** Several requests in one round trip; each result has its request's type. */
  batch<const R extends readonly Request[]>(requests: R): Promise<{ -readonly [K in keyof R]: Result<Answer<R[K]>> }>;
  close(): void;
  /** A new card session on the same Card; through the bridge ConnectDriver and ReaderName are done again: call ConnectCard. */
  reconnect(): Promise<Card>;
}

export function connect(options?: ConnectOptions): Promise<Card>;
export const methods: MethodName[];
