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
