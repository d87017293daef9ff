// KEL WebATM page library: the card object of the plug-in, with every
// method and property answering through a Promise, so that the same page
// works in browsers with the KEL WebATM extension (through its card host)
// and in browsers that still load the plug-in.
//
//   KelWebAtm.connect().then(function (card) { ... });
//   await card.ConnectDriver();                 // each of the 28 methods
//   await card.set("Amount", "1500");           // a property write
//   await card.get("TAC");                      // a property read
//   await card.getAll(["TAC", "IccSeqNo"]);     // several reads, one round trip
//   await card.batch([{ call: "ReadBasicData" }, { get: "CardNo" }]);
//
// Failures reject with a KelWebAtm.Error whose code says what happened:
// "no-extension", "no-host", "no-settings", "refused" (this origin may not
// use the card, or the card module said no; its message says why), "busy",
// "host-exited", "timeout", "closed", "unknown-method", "unknown-property",
// "bad-request", "too-large" (kelwebatm-bridge.d.ts lists them all).
// Written for old engines too (no arrow functions, no async).
(function (global) {
  "use strict";

  var MIME = "application/kel-webatm-plugin";
  var HELLO = "kelwebatm-bridge-hello";
  var MAX_REQUEST_CHARS = 60000;
  var METHODS = [
    "GetComVersion", "ConnectDriver", "DisconnectDriver", "ListReadersName", "CheckCardInsert", "ConnectCard",
    "DisconnectCard", "CheckCardChange", "ReadBasicData", "ReadAuthInAcctNo", "SetReaderType", "VerifyPIN",
    "ChangePIN", "DoLoginTAC", "DoInquiryTAC", "DoTransferTAC", "DoNBTransferTAC", "DoPayTaxTAC", "DoPayFeeTAC",
    "DoPayMoneyTAC", "ReadTACLog", "GetAtmCode", "DoActiveTAC", "SetCardActive", "SetPinActive", "SetCardData",
    "DoApplyTAC", "DoInput"
  ];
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

  // --- the extension's channel --------------------------------------------

  // Resolves with a link once the card host is ready; rejects when there is
  // no extension (no answer within helloMs) or no host.
  function openBridge(helloMs) {
    return new Promise(function (resolve, reject) {
      if (typeof MessageChannel !== "function") {
        reject(new KelWebAtmError("no-extension", TEXTS["no-extension"]));
        return;
      }
      var channel = new MessageChannel();
      var port = channel.port1;
      var link = { kind: "bridge", pending: {}, nextId: 1, closed: false, onclose: null };
      var state = "hello";
      var timer = setTimeout(function () {
        if (state !== "hello") return;
        state = "gone";
        port.close();
        reject(new KelWebAtmError("no-extension", TEXTS["no-extension"]));
      }, helloMs);

      function finish(error) {
        if (link.closed) return;
        link.closed = true;
        port.close();
        var pending = link.pending;
        link.pending = {};
        Object.keys(pending).forEach(function (id) { pending[id].reject(error); });
        if (typeof link.onclose === "function") link.onclose(error);
      }

      port.onmessage = function (event) {
        var m;
        try { m = JSON.parse(event.data); } catch (e) { return; }
        if (!m || typeof m !== "object") return;
        if (state === "hello") {
          if (!m.hello) return;
          clearTimeout(timer);
          state = "starting";
          return;
        }
        if (state === "starting") {
          if (m.ready) {
            state = "ready";
            resolve(link);
          } else if (m.error || m.closed) {
            state = "gone";
            port.close();
            reject(errorOf(m.error || m.closed));
          }
          return;
        }
        if (state !== "ready") return;
        if (m.closed) {
          state = "gone";
          finish(errorOf(m.closed));
          return;
        }
        var waiter = m.id !== undefined && m.id !== null ? link.pending[m.id] : null;
        if (!waiter) return;
        delete link.pending[m.id];
        if (m.error) waiter.reject(errorOf(m.error));
        else waiter.resolve(m.value);
      };

      link.request = function (message) {
        if (link.closed) return Promise.reject(new KelWebAtmError("closed", TEXTS.closed));
        var id = link.nextId++;
        message.id = id;
        var text = JSON.stringify(message);
        if (text.length > MAX_REQUEST_CHARS)
          return Promise.reject(new KelWebAtmError("too-large", "the request is larger than the card program takes"));
        return new Promise(function (res, rej) {
          link.pending[id] = { resolve: res, reject: rej };
          port.postMessage(text);
        });
      };
      link.close = function () {
        if (link.closed) return;
        try { port.postMessage(JSON.stringify({ close: true })); } catch (e) { /* already gone */ }
        finish(new KelWebAtmError("closed", TEXTS.closed));
      };

      window.postMessage({ type: HELLO }, "*", [channel.port2]);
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
    var link = { kind: "plugin", closed: false, onclose: null };
    function one(op) {
      try {
        if (op.call !== undefined) {
          if (METHODS.indexOf(op.call) < 0) throw new KelWebAtmError("unknown-method", "no method named " + op.call);
          return { value: embed[op.call].apply(embed, op.args || []) };
        }
        if (op.get !== undefined) return { value: embed[op.get] };
        if (op.set !== undefined) {
          embed[op.set] = op.value;
          return { value: null };
        }
        if (op.has !== undefined)
          return { value: { method: METHODS.indexOf(op.has) >= 0, property: METHODS.indexOf(op.has) < 0 && op.has in embed } };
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

  function Card(link, options) {
    this._options = options;
    this.onclose = null;
    this._attach(link);
  }

  Card.prototype._attach = function (link) {
    var card = this;
    this._link = link;
    this.transport = link.kind;
    link.onclose = function (error) {
      if (card._link === link && typeof card.onclose === "function") card.onclose(error);
    };
  };

  Object.defineProperty(Card.prototype, "closed", { get: function () { return this._link.closed; } });

  Card.prototype.get = function (name) { return this._link.request({ get: name }); };
  Card.prototype.set = function (name, value) { return this._link.request({ set: name, value: value }); };
  Card.prototype.has = function (name) { return this._link.request({ has: name }); };

  // Each result is {value: ...} or {error: KelWebAtm.Error}, in order.
  Card.prototype.batch = function (ops) {
    return this._link.request({ batch: ops }).then(function (results) {
      return results.map(function (r) { return r.error ? { error: errorOf(r.error) } : { value: r.value }; });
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

  // A new card session (a new card program for the bridge); the card must be
  // connected again.
  Card.prototype.reconnect = function () {
    var card = this;
    this._link.onclose = null;
    this._link.close();
    return openLink(this._options).then(function (link) {
      card._attach(link);
      return card;
    });
  };

  METHODS.forEach(function (name) {
    Card.prototype[name] = function () {
      return this._link.request({ call: name, args: Array.prototype.slice.call(arguments) });
    };
  });

  function openLink(options) {
    if (pluginListed() && options.plugin !== false) return openPlugin(options.timeout);
    return openBridge(options.timeout);
  }

  // options.timeout: how long to wait for the extension to answer, in ms
  // (default 1500); options.plugin: false to never use a plug-in.
  function connect(options) {
    var o = { timeout: 1500, plugin: true };
    if (options) for (var k in options) if (Object.prototype.hasOwnProperty.call(options, k)) o[k] = options[k];
    return openLink(o).then(function (link) { return new Card(link, o); });
  }

  global.KelWebAtm = { connect: connect, Error: KelWebAtmError, methods: METHODS.slice() };
})(typeof window !== "undefined" ? window : this);
