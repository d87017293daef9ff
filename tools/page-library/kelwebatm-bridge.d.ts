// KEL WebATM page library (kelwebatm-bridge.js): declarations for page authors.
// Written by tools/page-reference from the module's own tables; do not edit
// by hand: `cmake --build <build> --target page-interface-doc` writes it anew.

declare namespace KelWebAtm {
  /** The module's methods: each answers a status (0: success; the message is in ErrorInfo). */
  interface Methods {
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
    SetReaderType(readerType: string): Promise<number>;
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

  type MethodName = keyof Methods;

  /** The values a page may read (get, getAll). */
  interface Readable {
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

  type ReadableName = keyof Readable;

  /** The values a page may write (set); a text of 200 characters or more is ignored. */
  interface Writable {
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

  type WritableName = keyof Writable;

  /** What a rejection's code says. */
  type ErrorCode =
    | "no-extension"  // no extension answered (and the browser lists no plug-in)
    | "no-origin"  // the browser did not say where the page comes from
    | "no-host"  // the card program is not installed or could not start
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
    ;

  /** A request of a batch; answered in order. */
  type Request =
    | { call: MethodName; args?: string[] }
    | { get: ReadableName }
    | { set: WritableName; value: string | number }
    | { has: string };

  /** One slot of a batch's answer. */
  type Result = { value: unknown } | { error: Error };

  class Error extends globalThis.Error {
    readonly name: "KelWebAtmError";
    readonly code: ErrorCode;
  }

  interface ConnectOptions {
    /** How long to wait for the extension to answer, in ms (default 1500). */
    timeout?: number;
    /** false: never use the plug-in, even where the browser lists it. */
    plugin?: boolean;
  }

  interface Card extends Methods {
    /** "bridge" through the extension, "plugin" through the plug-in object. */
    readonly transport: "bridge" | "plugin";
    readonly closed: boolean;
    /** Called once when the card program stops or the session closes. */
    onclose: ((error: Error) => void) | null;
    get<N extends ReadableName>(name: N): Promise<Readable[N]>;
    set<N extends WritableName>(name: N, value: Writable[N]): Promise<null>;
    has(name: string): Promise<{ method: boolean; property: boolean }>;
    /** Several reads in one round trip; rejects with the first failure. */
    getAll<N extends ReadableName>(names: N[]): Promise<Pick<Readable, N>>;
    batch(requests: Request[]): Promise<Result[]>;
    close(): void;
    /** A new card session (the card must be connected again). */
    reconnect(): Promise<Card>;
  }

  function connect(options?: ConnectOptions): Promise<Card>;
  const methods: MethodName[];
}
