// Web ATM demo on the page library: the bank page's card session (connect,
// read, login TAC, a transfer on a PIN-pad reader) with every call a
// Promise, so the same page runs through the extension in today's browsers
// and through the plug-in where it still loads. With ?auto=1 it runs on its
// own, logs each step on the console, keeps what it read in
// window.demoResult and ends by setting the title to PASS or "FAIL: reason".
// Parameters: reader=NAME, nono=..., SessionKey=... (login TAC and transfer),
// transfer=0 to stop after the login TAC.
(function () {
  "use strict";

  var DEFAULT_READER = "Virtual PCD 00 00";
  var CARD_WAIT_TRIES = 80, CARD_WAIT_MS = 250, CONNECT_TRIES = 8;
  // A transfer of the demo bank: a short-dialog code, so a PIN-pad reader
  // (reader type 2) asks only for the confirmation.
  var TRANSFER = {
    PCode: "2521", Amount: "1500", FdId: "00012345", FdChkCode: "A1B2C3D4", ServerDateTime: "20261224093000",
    InBankNo: "00700000", InAccountNo: "0000123456789012"
  };

  // The calls that open a window: their time is the customer's, not the page's.
  var WINDOWED = { DoTransferTAC: true };

  var params = parseQuery(location.search);
  // timing (ms): the whole session, and what of it went to windows and to the page's own waits.
  var result = { verdict: null, transport: null, steps: [], values: {}, timing: { session: 0, windows: 0, waits: 0 } };
  window.demoResult = result;

  function parseQuery(search) {
    var out = {};
    search.replace(/^\?/, "").split("&").forEach(function (pair) {
      if (!pair) return;
      var eq = pair.indexOf("=");
      var key = eq < 0 ? pair : pair.slice(0, eq);
      var value = eq < 0 ? "" : pair.slice(eq + 1);
      out[decodeURIComponent(key.replace(/\+/g, " "))] = decodeURIComponent(value.replace(/\+/g, " "));
    });
    return out;
  }

  function $(id) { return document.getElementById(id); }
  function show(id, text) { if ($(id)) $(id).textContent = text === undefined ? "(n/a)" : String(text); }
  function now() { return window.performance ? performance.now() : Date.now(); }
  function wait(ms) {
    var t0 = now();
    return new Promise(function (r) { setTimeout(r, ms); }).then(function () { result.timing.waits += now() - t0; });
  }

  function log(text, bad) {
    var li = document.createElement("li");
    li.textContent = text;
    if (bad) li.className = "bad";
    $("log").appendChild(li);
    console.log(text);
  }

  function statusText(s) {
    return s < 0 ? s + " (0x" + (s >>> 0).toString(16).toUpperCase() + ")" : String(s);
  }

  function keep(values) {
    Object.keys(values).forEach(function (k) {
      result.values[k] = values[k];
      log("  " + k + " = " + values[k]);
      show(k, values[k]);
    });
    return values;
  }

  // One method call with its status and message, as the session's record:
  // one round trip for both.
  function step(card, name, args) {
    var t0 = now();
    return card.batch([{ call: name, args: args || [] }, { get: "ErrorInfo" }]).then(function (answers) {
      if (WINDOWED[name]) result.timing.windows += now() - t0;
      if (answers[0].error) throw answers[0].error;
      var status = answers[0].value, message = answers[1].error ? "" : answers[1].value;
      result.steps.push([name, status]);
      log(name + " -> " + statusText(status) + (message ? "  " + message : ""), status !== 0);
      return status;
    });
  }

  function fail(reason) { throw new Error(reason); }

  function findReader(card) {
    var wanted = params.reader || DEFAULT_READER;
    return step(card, "ConnectDriver")
      .then(function (s) { return s === 0 ? step(card, "ListReadersName") : fail("ConnectDriver " + s); })
      .then(function (s) { return s === 0 ? card.get("ReaderCount") : fail("ListReadersName " + s); })
      .then(function (count) {
        var names = [];
        for (var i = 0; i < Math.min(count, 10); i++) names.push("Reader" + i);
        return card.getAll(names);
      })
      .then(function (readers) {
        var listed = Object.keys(readers).some(function (k) { return readers[k] === wanted; });
        if (!listed) fail("reader " + wanted + " not listed");
        return card.set("ReaderName", wanted);
      })
      .then(function () { return card.get("ReaderName"); })
      .then(function (name) { keep({ ReaderName: name }); });
  }

  function connectCard(card) {
    var tries = 0;
    function poll() {
      return step(card, "CheckCardInsert").then(function () { return card.get("ReaderInsert"); }).then(function (y) {
        if (y === "Y" || ++tries >= CARD_WAIT_TRIES) return y;
        if (tries === 1) log("請插入卡片 / please insert the card");
        return wait(CARD_WAIT_MS).then(poll);
      });
    }
    // A card just put in may still be resetting: the reader's codes get a few more tries.
    function connect(left) {
      return step(card, "ConnectCard").then(function (s) {
        if (s < 0 && left > 1) return step(card, "DisconnectCard").then(function () { return wait(CARD_WAIT_MS); })
          .then(function () { return connect(left - 1); });
        return s === 0 ? s : card.get("ErrorInfo").then(function (m) { fail("ConnectCard failed: " + m); });
      });
    }
    return poll().then(function () { return connect(CONNECT_TRIES); });
  }

  // Only the slots the card holds: its accounts and its payee pairs.
  function readCard(card) {
    return step(card, "ReadBasicData")
      .then(function (s) { return s === 0 ? card.getAll(["CardNo", "IssuerBankNo", "AccountCount"]) : fail("ReadBasicData " + s); })
      .then(keep)
      .then(function (basic) {
        return card.getAll(slots(["AccountNo"], Math.min(8, Number(basic.AccountCount) || 0)));
      })
      .then(keep)
      .then(function () { return step(card, "ReadAuthInAcctNo"); })
      .then(function (s) { return s === 0 ? card.get("AuthInCount") : fail("ReadAuthInAcctNo " + s); })
      .then(function (count) {
        keep({ AuthInCount: count });
        return card.getAll(slots(["AuthInBankNo", "AuthInAccountNo"], Math.min(8, Number(count) || 0)));
      })
      .then(keep);
  }

  function slots(prefixes, count) {
    var names = [];
    for (var i = 0; i < count; i++) prefixes.forEach(function (p) { names.push(p + i); });
    return names;
  }

  function loginTac(card) {
    return card.set("nono", params.nono)
      .then(function () { return card.set("SessionKey", params.SessionKey); })
      .then(function () { return step(card, "DoLoginTAC"); })
      .then(function (s) { return s === 0 ? card.get("SessionTAC") : fail("DoLoginTAC " + s); })
      .then(function (tac) { keep({ SessionTAC: tac }); });
  }

  // Reader type 2: the PIN-pad dialog has the reader ask for the confirmation.
  function transfer(card) {
    var writes = Object.keys(TRANSFER).map(function (k) { return { set: k, value: TRANSFER[k] }; });
    return step(card, "SetReaderType", ["2"])
      .then(function () { return card.get("AccountNo0"); })
      .then(function (account) {
        result.values.AccountNo = account;
        return card.batch(writes.concat([{ set: "AccountNo", value: account }]));
      })
      .then(function (results) {
        results.forEach(function (r) { if (r.error) fail("transfer input refused: " + r.error.message); });
        return step(card, "DoTransferTAC", [""]);
      })
      .then(function (s) {
        result.values.TransferStatus = s;
        if (s !== 0) return card.get("ErrorInfo").then(function (m) { fail("DoTransferTAC failed: " + m); });
        log("transfer result:");
        return card.getAll(["TAC", "IccSeqNo", "EncOutAccountNo", "SessionTAC"]).then(keep);
      });
  }

  function runAll() {
    var card = null, started = now();
    show("pageUrl", location.href);
    KelWebAtm.connect()
      .then(function (c) {
        card = c;
        result.transport = card.transport;
        show("transport", card.transport === "bridge" ? "瀏覽器擴充功能 / extension" : "外掛程式 / plug-in");
        log("transport: " + card.transport);
        return card.GetComVersion();
      })
      .then(function (version) {
        keep({ version: version });
        return findReader(card);
      })
      .then(function () { return connectCard(card); })
      .then(function () { return readCard(card); })
      .then(function () {
        if (!params.nono || !params.SessionKey) return log("login TAC and transfer skipped: no nono and SessionKey given");
        return loginTac(card).then(function () { return params.transfer === "0" ? null : transfer(card); });
      })
      .then(function () { return step(card, "DisconnectCard"); })
      .then(function () { return step(card, "DisconnectDriver"); })
      .then(function () { finish(null); }, function (e) { finish(e.code ? e.code + ": " + e.message : e.message); });

    function finish(failure) {
      result.timing.session = now() - started;
      result.verdict = failure ? "FAIL: " + failure : "PASS";
      log(failure ? "demo FAILED: " + failure : "demo done", !!failure);
      console.log("RESULT " + JSON.stringify(result));
      if (card) card.close();
      document.title = result.verdict;
    }
  }

  window.addEventListener("load", function () {
    if (params.auto === "1") runAll();
    else show("pageUrl", location.href);
  });
})();
