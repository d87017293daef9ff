// Web ATM demo on the page library: the bank page's card session (connect,
// read, login TAC, a transfer on a PIN-pad reader) with every call a
// Promise, so the same page runs through the extension in today's browsers
// and through the plug-in where it still loads. With ?auto=1 it runs on its
// own, logs each step on the console, keeps what it read in
// window.demoResult and ends by setting the title to PASS or "FAIL: reason".
// Parameters: reader=NAME, nono=..., SessionKey=... (login TAC and transfer),
// transfer=0 to stop after the login TAC, readerType=2|3 (default 2: the
// reader takes the PIN on its own keys), pin (reader type 3), the transfer's
// fields (PCode, Amount, ... AccountNo), and apply=1 for the card's TAC log
// and an application confirmed in the module's window after the transfer.
// Without auto=1 the Start button runs the same session with the page's
// reader type and PIN. Keys and the PIN are never shown or logged.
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
  var WINDOWED = { DoTransferTAC: true, VerifyPIN: true, DoApplyTAC: true };

  var params = parseQuery(location.search);
  // timing (ms): the whole session, and what of it went to windows and to the page's own waits.
  var result = { verdict: null, transport: null, steps: [], values: {}, timing: { session: 0, windows: 0, waits: 0 } };
  window.demoResult = result;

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

  // Several steps in one round trip. Each call is followed by its message and
  // recorded as one step; the answer is the values in order (a call's
  // status, a read's value, null for a write). A refusal rejects. An op
  // marked afterConnect counts only when the batch's ConnectCard answered 0;
  // one marked quiet is no step of the session.
  function steps(card, ops) {
    var wire = [], windowed = false;
    ops.forEach(function (op) {
      wire.push(op.call ? { call: op.call, args: op.args || [] } : op);
      if (op.call) wire.push({ get: "ErrorInfo" });
      if (WINDOWED[op.call]) windowed = true;
    });
    var t0 = now();
    return card.batch(wire).then(function (answers) {
      if (windowed) result.timing.windows += now() - t0;
      var values = [], j = 0, connected = true;
      for (var i = 0; i < ops.length; i++) {
        var answer = answers[j++];
        if (ops[i].afterConnect && !connected) {
          values.push(undefined);
          if (ops[i].call) j++;
          continue;
        }
        if (answer.error) throw answer.error;
        if (ops[i].call === "ConnectCard") connected = answer.value === 0;
        if (ops[i].call && ops[i].quiet) j++;
        else if (ops[i].call) {
          var message = answers[j++];
          result.steps.push([ops[i].call, answer.value]);
          log(ops[i].call + " -> " + statusText(answer.value) + (message.error ? "" : "  " + message.value), answer.value !== 0);
        }
        values.push(answer.value);
      }
      return values;
    });
  }

  function step(card, name, args) {
    return steps(card, [{ call: name, args: args }]).then(function (v) { return v[0]; });
  }

  function reads(names) { return names.map(function (n) { return { get: n }; }); }

  function slots(prefixes, count) {
    var names = [];
    for (var i = 0; i < count; i++) prefixes.forEach(function (p) { names.push(p + i); });
    return names;
  }

  // {name: value} of the names from `at` in values.
  function named(names, values, at) {
    var out = {};
    names.forEach(function (n, i) { out[n] = values[at + i]; });
    return out;
  }

  function pick(values, names) {
    var out = {};
    names.forEach(function (n) { out[n] = values[n]; });
    return out;
  }

  function fail(reason) { throw new Error(reason); }

  // The driver, the readers, the card and its data in one round trip; a card
  // that is not in yet, or still resetting, gets a few more tries. Only the
  // slots the card holds are kept.
  function openCard(card) {
    var wanted = params.reader || DEFAULT_READER;
    var readers = slots(["Reader"], 10);
    var basic = ["CardNo", "IssuerBankNo", "AccountCount"].concat(slots(["AccountNo"], 8));
    var payees = ["AuthInCount"].concat(slots(["AuthInBankNo", "AuthInAccountNo"], 8));
    var data = [{ call: "ReadBasicData" }].concat(reads(basic), [{ call: "ReadAuthInAcctNo" }], reads(payees))
      .map(function (op) { op.afterConnect = true; return op; });
    var cardSteps = [{ call: "CheckCardInsert" }, { get: "ReaderInsert" }, { call: "ConnectCard" }].concat(data);
    var tries = 0;
    function connected(v) {
      var inserted = v[1], status = v[2];
      if (status !== 0) {
        if (++tries >= CARD_WAIT_TRIES) return card.get("ErrorInfo").then(function (m) { fail("ConnectCard failed: " + m); });
        if (inserted !== "Y" && tries === 1) log("請插入卡片 / please insert the card");
        return step(card, "DisconnectCard").then(function () { return wait(CARD_WAIT_MS); })
          .then(function () { return steps(card, cardSteps); }).then(connected);
      }
      v = v.slice(3);
      if (v[0] !== 0) fail("ReadBasicData " + v[0]);
      var b = named(basic, v, 1), p = named(payees, v, 2 + basic.length);
      if (v[1 + basic.length] !== 0) fail("ReadAuthInAcctNo " + v[1 + basic.length]);
      keep({ CardNo: b.CardNo, IssuerBankNo: b.IssuerBankNo, AccountCount: b.AccountCount });
      keep(pick(b, slots(["AccountNo"], Math.min(8, Number(b.AccountCount) || 0))));
      keep({ AuthInCount: p.AuthInCount });
      keep(pick(p, slots(["AuthInBankNo", "AuthInAccountNo"], Math.min(8, Number(p.AuthInCount) || 0))));
    }
    return steps(card, [{ call: "GetComVersion", quiet: true }, { call: "ConnectDriver" }, { call: "ListReadersName" },
      { get: "ReaderCount" }].concat(reads(readers), [{ set: "ReaderName", value: wanted }, { get: "ReaderName" }], cardSteps))
      .then(function (v) {
        keep({ version: v[0] });
        v = v.slice(1);
        if (v[0] !== 0) fail("ConnectDriver " + v[0]);
        if (v[1] !== 0) fail("ListReadersName " + v[1]);
        if (v.slice(3, 3 + Math.min(v[2], 10)).indexOf(wanted) < 0) fail("reader " + wanted + " not listed");
        keep({ ReaderName: v[14] });
        return connected(v.slice(15));
      });
  }

  // The login TAC, and the transfer's inputs on the PIN-pad reader (type 2:
  // the PIN-pad window has the reader ask for the confirmation).
  function loginAndInputs(card) {
    var account = params.AccountNo || result.values.AccountNo0;
    result.values.AccountNo = account;
    log("AccountNo = " + account);
    var writes = Object.keys(TRANSFER).map(function (k) { return { set: k, value: params[k] || TRANSFER[k] }; });
    return steps(card, [{ set: "nono", value: params.nono }, { set: "SessionKey", value: params.SessionKey },
      { call: "DoLoginTAC" }, { get: "SessionTAC" }, { call: "SetReaderType", args: [readerType()] }]
      .concat(writes, [{ set: "AccountNo", value: account }]))
      .then(function (v) {
        if (v[2] !== 0) fail("DoLoginTAC " + v[2]);
        keep({ SessionTAC: v[3] });
        if (v[4] !== 0) fail("SetReaderType " + v[4]);
      });
  }

  function readerType() { return params.readerType || ($("readerType") ? $("readerType").value : "2"); }
  // The PIN the page hands over: none where the reader takes it on its keys.
  function pagePin() { return readerType() === "2" ? "" : params.pin || ($("pin") ? $("pin").value : ""); }

  function transfer(card) {
    if (readerType() === "2") log("請在讀卡機上輸入密碼並按確認 / enter the PIN and confirm on the reader");
    return step(card, "DoTransferTAC", [pagePin()]).then(function (s) {
      result.values.TransferStatus = s;
      if (s !== 0) return card.get("ErrorInfo").then(function (m) { fail("DoTransferTAC failed: " + m); });
    });
  }

  // After the transfer: the card's TAC log, which it gives only once a PIN
  // was proved, then an application the customer confirms in the module's
  // window; its TAC is the MAC of the values text.
  function tacLogAndApplication(card) {
    var logs = slots(["TACLog"], 10);
    var account = result.values.AccountNo0;
    var values = "ATM-APPLY-01" + (account ? "&" + account : "");  // one '&' between values, none empty
    return steps(card, [{ call: "VerifyPIN", args: [pagePin()] }, { call: "ReadTACLog" }].concat(reads(logs)))
      .then(function (v) {
        if (v[0] !== 0) fail("VerifyPIN " + v[0]);
        if (v[1] !== 0) fail("ReadTACLog " + v[1]);
        logs.forEach(function (n, i) { if (v[2 + i]) log("  " + n + " = " + v[2 + i]); });
        show("TACLog0", v[2]);
        log("請在視窗中確認申辦資料 / confirm the application in the window");
        return steps(card, [{ call: "DoApplyTAC", args: ["", "申辦業務&&帳號", values, ""] }, { get: "TAC" }]);
      })
      .then(function (v) {
        if (v[0] !== 0) fail("DoApplyTAC " + v[0]);
        result.values.ApplyTAC = v[1];
        log("  TAC = " + v[1]);
        show("ApplyTAC", v[1]);
      });
  }

  // The transfer's results and the end of the session in one round trip
  // (two, with the TAC log and the application between them).
  function resultsAndDisconnect(card, transferred) {
    var names = transferred ? ["TAC", "IccSeqNo", "EncOutAccountNo", "SessionTAC"] : [];
    var apply = transferred && params.apply === "1";
    var end = [{ call: "DisconnectCard" }, { call: "DisconnectDriver" }];
    return steps(card, reads(names).concat(apply ? [] : end))
      .then(function (v) {
        if (!transferred) return;
        log("transfer result:");
        keep(named(names, v, 0));
        if (apply) return tacLogAndApplication(card).then(function () { return steps(card, end); });
      });
  }

  function runAll() {
    // The session's clock runs from the open card object to the disconnect.
    var card = null, started = now();
    show("pageUrl", location.href);
    KelWebAtm.connect()
      .then(function (c) {
        card = c;
        started = now();
        result.transport = card.transport;
        show("transport", card.transport === "bridge" ? "瀏覽器擴充功能 / extension" : "外掛程式 / plug-in");
        log("transport: " + card.transport);
        return openCard(card);
      })
      .then(function () {
        if (!params.nono || !params.SessionKey) return log("login TAC and transfer skipped: no nono and SessionKey given");
        return loginAndInputs(card).then(function () { return params.transfer === "0" ? false : transfer(card).then(function () { return true; }); });
      })
      .then(function (transferred) { return resultsAndDisconnect(card, !!transferred); })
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
    if (params.readerType && $("readerType")) $("readerType").value = params.readerType;
    if (params.auto === "1") return runAll();
    show("pageUrl", location.href);
    if ($("start")) $("start").onclick = function () { $("start").disabled = true; runAll(); };
  });
})();
