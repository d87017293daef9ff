// KEL WebATM page library 1.0.0, ES module: the card object of the plug-in, with every
// method and property answering through a Promise, so that the same page works
// in browsers with the KEL WebATM extension (through its card host) and in
// browsers that still load the plug-in. tools/page-library/README.md has the
// whole interface.
//
// Written by tools/page-reference from tools/page-library/src/library.js and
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
    ReaderName: { type: "text", read: true, write: true },
    ReaderType: { type: "number", read: true, write: true },
    ReaderInsert: { type: "text", read: true, write: true },
    custId: { type: "text", read: true, write: true },
    CTelNo: { type: "text", read: true, write: true },
    ApplyType: { type: "number", read: true, write: true },
    aSetData: { type: "text", read: true, write: true },
    aAccountNo0: { type: "text", read: true, write: true },
    aAccountNo1: { type: "text", read: true, write: true },
    aAccountNo2: { type: "text", read: true, write: true },
    aAccountNo3: { type: "text", read: true, write: true },
    aAccountNo4: { type: "text", read: true, write: true },
    aAccountNo5: { type: "text", read: true, write: true },
    aAccountNo6: { type: "text", read: true, write: true },
    aAccountNo7: { type: "text", read: true, write: true },
    aAuthInAccountNo0: { type: "text", read: true, write: true },
    aAuthInAccountNo1: { type: "text", read: true, write: true },
    aAuthInAccountNo2: { type: "text", read: true, write: true },
    aAuthInAccountNo3: { type: "text", read: true, write: true },
    aAuthInAccountNo4: { type: "text", read: true, write: true },
    aAuthInAccountNo5: { type: "text", read: true, write: true },
    aAuthInAccountNo6: { type: "text", read: true, write: true },
    aAuthInAccountNo7: { type: "text", read: true, write: true },
    SessionKey: { type: "text", read: false, write: true },
    nono: { type: "text", read: false, write: true },
    PCode: { type: "text", read: false, write: true },
    FdId: { type: "text", read: false, write: true },
    FdChkCode: { type: "text", read: false, write: true },
    AccountNo: { type: "text", read: false, write: true },
    InBankNo: { type: "text", read: false, write: true },
    ServerDateTime: { type: "text", read: false, write: true },
    InAccountNo: { type: "text", read: false, write: true },
    AgentBankNo: { type: "text", read: false, write: true },
    FeeName: { type: "text", read: false, write: true },
    FeeType: { type: "text", read: false, write: true },
    Kind: { type: "text", read: false, write: true },
    AccountName: { type: "text", read: false, write: true },
    MerchantId: { type: "text", read: false, write: true },
    Key: { type: "text", read: false, write: true },
    aPIN: { type: "text", read: false, write: true },
    Amount: { type: "text", read: false, write: true },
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
  // The statuses a method answers, by name.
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

  // The page library's one source. tools/page-reference puts the module's
  // tables in front of it (VERSION, PROTOCOL, METHODS, PROPERTIES, STATUS,
  // VALUE_CHECKS) and wraps it twice: kelwebatm-bridge.js (a classic script
  // defining the global KelWebAtm) and kelwebatm-bridge.mjs (an ES module).
  // Written for old engines too (no arrow functions, no async): the classic
  // build also runs in browsers that still load the plug-in.

  var MIME = "application/kel-webatm-plugin";
  var HELLO = "kelwebatm-bridge-hello";
  var PRESENT = "kelwebatm-bridge-present";
  var TO_RELAY = "kelwebatm-bridge-request";
  var TO_PAGE = "kelwebatm-bridge-reply";
  var MAX_REQUEST_CHARS = 60000;
  // How long connect() waits for the extension to answer. At a browser's start
  // the extension may come to the first page late: the hello is said again
  // until then.
  var DEFAULT_WAIT_MS = 3000;
  var HELLO_AGAIN_MS = 100;
  var TEXTS = {
    "no-extension": "The KEL WebATM extension is not installed in this browser, and the browser has no KEL WebATM plug-in.",
    "no-host": "The KEL WebATM card program is not installed or could not start",
    "host-exited": "The KEL WebATM card program stopped",
    "closed": "The card session is closed; reconnect first."
  };

  function KelWebAtmError(code, message) {
    var e = new Error(message);
    this.name = "KelWebAtmError";
    this.code = code;
    this.message = message;
    this.stack = e.stack;
  }
  KelWebAtmError.prototype = Object.create(Error.prototype);
  KelWebAtmError.prototype.constructor = KelWebAtmError;

  function errorOf(wire) {
    var code = wire && typeof wire.name === "string" ? wire.name : "failed";
    var message = wire && typeof wire.message === "string" ? wire.message : code;
    if (TEXTS[code] && code !== "closed") message = TEXTS[code] + (message && message !== code ? ": " + message : ".");
    return new KelWebAtmError(code, message);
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

  // What the module would take silently and then ignore or refuse later: a
  // value of the wrong type, or one of the property's form.
  function valueProblem(name, value) {
    var p = PROPERTIES[name];
    if (!p) return null;
    if (p.type === "number" ? !isInt32(value) : typeof value !== "string")
      return name + " takes " + (p.type === "number" ? "a whole number" : "a text") + ", not " + JSON.stringify(value);
    var check = VALUE_CHECKS[name];
    if (check && !new RegExp(check.pattern).test(value)) return name + " " + check.says + ", not " + JSON.stringify(value);
    return null;
  }

  // The protocol the extension says against ours: who must update.
  function protocolProblem(theirs, extensionVersion) {
    if (theirs === PROTOCOL) return null;
    var extension = "the KEL WebATM extension" + (extensionVersion ? " (" + extensionVersion + ")" : "");
    if (typeof theirs !== "number" || theirs > PROTOCOL)
      return new KelWebAtmError("update-library", "this page's KEL WebATM page library (" + VERSION + ", protocol " + PROTOCOL +
        ") is older than " + extension + " (protocol " + theirs + "): the bank must update the page library");
    return new KelWebAtmError("update-extension", extension + " speaks protocol " + theirs + ", older than this page's library (" +
      VERSION + ", protocol " + PROTOCOL + "): update the extension");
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
      function finish(error) {
        if (link.closed) return;
        link.closed = true;
        state = "gone";
        window.removeEventListener("message", onReply);
        closeChannels();
        var pending = link.pending;
        link.pending = {};
        Object.keys(pending).forEach(function (id) { pending[id].reject(error); });
        if (typeof link.onclose === "function") link.onclose(error);
      }

      function receive(m) {
        if (!m || typeof m !== "object") return;
        if (state === "starting") {
          if (m.ready) {
            state = "ready";
            link.versions.host = typeof m.ready.host === "string" ? m.ready.host : null;
            link.versions.module = typeof m.ready.module === "string" ? m.ready.module : null;
            resolve(link);
          } else if (m.error || m.closed) {
            fail(errorOf(m.error || m.closed));
          }
          return;
        }
        if (state !== "ready") return;
        if (m.closed) {
          finish(errorOf(m.closed));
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
        if (event.source !== window || !d || d.type !== TO_PAGE || d.session !== session || typeof d.text !== "string") return;
        receive(parsed(d.text));
      }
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
            var problem = protocolProblem(m.hello.protocol, link.versions.extension);
            if (problem) {
              channel.port1.postMessage(JSON.stringify({ close: true }));
              fail(problem);
              return;
            }
            session = typeof m.hello.session === "string" ? m.hello.session : null;
            if (session) window.addEventListener("message", onReply);
            state = "starting";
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
        finish(new KelWebAtmError("closed", TEXTS.closed));
      };

      hello();
    });
  }

  // --- the plug-in, where the browser still loads it ----------------------

  function pluginListed() {
    return !!(global.navigator && navigator.mimeTypes && navigator.mimeTypes[MIME]);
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

  // "close": once, when the card program stops or the session closes.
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
      return op && op.set !== undefined ? valueProblem(op.set, op.value) : null;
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

  function openLink(options) {
    if (pluginListed() && options.plugin !== false) return openPlugin(options.timeout);
    return openBridge(options.timeout);
  }

  // options.timeout: how long to wait for the extension to answer, in ms
  // (default DEFAULT_WAIT_MS); options.plugin: false to never use a plug-in.
  function connect(options) {
    var o = { timeout: DEFAULT_WAIT_MS, plugin: true };
    if (options) for (var k in options) if (Object.prototype.hasOwnProperty.call(options, k)) o[k] = options[k];
    return openLink(o).then(function (link) { return new Card(link, o); });
  }

  var KelWebAtm = {
    version: VERSION,
    protocol: PROTOCOL,
    connect: connect,
    Error: KelWebAtmError,
    Status: STATUS,
    methods: METHODS.map(function (m) { return m.name; })
  };

  return KelWebAtm;
})(globalThis);

// Bound after the library is made: inside it, Error is the script's own.
const KelWebAtmError = KelWebAtm.Error;
const { version, protocol, connect, Status, methods } = KelWebAtm;
export { version, protocol, connect, KelWebAtmError as Error, Status, methods };
