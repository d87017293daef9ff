// The page library's declarations as they are written by hand.
// build-tools/page-reference writes kelwebatm-bridge.d.ts from this file: these
// first lines give way to its banner, and the marker line below to the
// declarations of the module's tables (methods, values, statuses, errors).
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

/* page-reference: the tables' declarations */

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
