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

/**
 * The plug-in's own window (reader type 1, and DoInput's keypad), on the display of the browser
 * (DISPLAY): each waits up to 30 s for it, then delayMs, and resolves with
 * the kit's line ("confirmed: <title>", ...); rejects when the window stays.
 */
export interface Windows {
  /** Presses its confirm button; on the confirmation windows only after pull(). */
  confirm(delayMs?: number): Promise<string>;
  cancel(delayMs?: number): Promise<string>;
  /** Touches nothing until its countdown ends it (30 s). */
  timeout(): Promise<string>;
  /** Pulls the card out and puts it back while the window waits. */
  pull(delayMs?: number): Promise<string>;
  /** "window: <title>" once one is up. */
  wait(delayMs?: number): Promise<string>;
  /** Clicks digits (1 to 64 of 0-9) on DoInput's keypad, then its confirm. */
  type(digits: string, delayMs?: number): Promise<string>;
}
export declare const windows: Windows;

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
