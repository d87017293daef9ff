// The developer kit's helper for a bank's browser tests (webatm-devkit.mjs).

export interface Card {
  insert(): Promise<string>;
  remove(): Promise<string>;
  /** "inserted" or "removed", and the PIN tries left. */
  status(): Promise<string>;
  /** Pulls the card out and puts in one of another profile. */
  profile(file: string): Promise<string>;
}
export declare const card: Card;

export type PadAnswer = "yes" | "cancel" | "timeout";
export interface PinPad {
  type(pin: string, delayMs?: number): Promise<string>;
  cancel(delayMs?: number): Promise<string>;
  timeout(delayMs?: number): Promise<string>;
  confirm(answer: PadAnswer, delayMs?: number): Promise<string>;
  off(): Promise<string>;
}
export declare const pinpad: PinPad;

export interface Shared {
  /** The key pool and head; else a settings file; else the kit's own. */
  pool?: string;
  head?: string;
  settings?: string;
}
export interface Verdict {
  ok: boolean;
  /** The names of the values that do not match, in the order checked. */
  mismatches: string[];
}
export interface Bank {
  drawIndex(): Promise<{ nono: string }>;
  sessionKey(input?: Shared & { nono?: string; sessionKey?: string }): Promise<{
    nono: string;
    sessionKey: string;
    encryptedSessionKey: string;
  }>;
  checkLogin(input: { sessionKey: string; cardNo: string; accounts?: string[]; SessionTAC: string }): Promise<Verdict>;
  checkTransaction(input: {
    sessionKey: string;
    AccountNo: string;
    TAC: string;
    SessionTAC: string;
    EncOutAccountNo: string;
    EncTAC?: string;
    IccSeqNo?: string;
  }): Promise<Verdict>;
  checkApply(input: { sessionKey: string; values: string; TAC: string }): Promise<Verdict>;
}
/** Rejects with the kit's message for malformed input. */
export declare const bank: Bank;

export interface RunOptions {
  profile?: string;
  readerType?: 1 | 2 | 3;
  allow?: string | string[];
}
/** Runs command inside a kit of its own; resolves with its exit status. */
export declare function run(command: string[], options?: RunOptions): Promise<number>;
