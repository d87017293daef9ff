// Web ATM demo: the steps a bank's page takes with the card component.
// With ?auto=1 it runs them all on its own, logs each step on the console
// and ends by setting the title to PASS or "FAIL: reason" (the browser host
// turns that into its exit status). Other parameters: reader=NAME (default
// the virtual reader), nono=..., SessionKey=... (for the login TAC and the
// transfer), readerType=1|2|3 (default 2: the reader takes the PIN on its own
// keys), the transfer's PCode, Amount, FdId, FdChkCode, ServerDateTime,
// AccountNo, InBankNo, InAccountNo (by default the card's first account and
// first payee), and pin (reader types 1 and 3). Keys and the PIN are never
// shown or logged.
(function () {
  "use strict";

  var MIME = "application/kel-webatm-plugin";
  var DEFAULT_READER = "Virtual PCD 00 00";
  // What the component answers for an operation this build does not carry yet
  // (0x8010001F as a signed 32-bit number).
  var NOT_AVAILABLE = 0x8010001F | 0;
  // How long connectCard waits for a card: 40 x 250 ms.
  var CARD_WAIT_TRIES = 40, CARD_WAIT_MS = 250, CONNECT_TRIES = 4;

  var atm = document.getElementById("atm");
  var params = parseQuery(location.search);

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

  // A property read; a property the component does not know reads as undefined.
  function read(name) {
    try { return atm[name]; } catch (e) { return undefined; }
  }

  function readAndLog(name) {
    var value = read(name);
    log("  " + name + " = " + (value === undefined ? "(n/a)" : value));
    return value;
  }

  // Calls one method of the component and logs its status and message (never
  // its arguments: a PIN may be among them). call(), when given, makes the
  // call with the arguments. ok: status 0; missing: the component lacks the
  // method or its operation.
  function step(name, call) {
    var status;
    try {
      status = call ? call() : atm[name]();
    } catch (e) {
      log(name + ": not available (" + e.message + ")");
      return { ok: false, missing: true };
    }
    var message = read("ErrorInfo");
    var missing = status === NOT_AVAILABLE;
    log(name + " -> " + statusText(status) + (message ? "  " + message : ""), status !== 0 && !missing);
    show("ErrorInfo", message);
    return { ok: status === 0, missing: missing, status: status };
  }

  function showComponent() {
    show("pageUrl", location.href);
    if (!navigator.mimeTypes[MIME]) {
      show("version", "未安裝元件 / component not installed");
      log("the browser lists no plug-in for " + MIME, true);
      return false;
    }
    var version;
    try { version = atm.GetComVersion(); } catch (e) { version = undefined; }
    show("version", version);
    log("GetComVersion -> " + version);
    return version !== undefined;
  }

  function findReaders() {
    var select = $("readers");
    select.innerHTML = "";
    select.disabled = true;
    $("connectCard").disabled = true;
    if (!step("ConnectDriver").ok || !step("ListReadersName").ok) return false;
    var count = readAndLog("ReaderCount") || 0;
    show("ReaderCount", count);
    var wanted = params.reader || DEFAULT_READER;
    for (var i = 0; i < Math.min(count, 10); i++) {
      var name = readAndLog("Reader" + i);
      var option = document.createElement("option");
      option.textContent = name;
      option.value = name;
      option.selected = name === wanted;
      select.appendChild(option);
    }
    select.disabled = count === 0;
    $("connectCard").disabled = count === 0;
    return count > 0;
  }

  // Waits for a card in the chosen reader (asking the customer once), then
  // connects; done(connected) at the end.
  function connectCard(done) {
    done = typeof done === "function" ? done : function () {};
    var name = $("readers").value;
    atm.ReaderName = name;
    log("ReaderName = " + read("ReaderName"));
    var tries = 0;
    (function poll() {
      step("CheckCardInsert");
      var inserted = read("ReaderInsert");
      show("ReaderInsert", inserted);
      if (inserted !== "Y" && ++tries < CARD_WAIT_TRIES) {
        if (tries === 1) log("請插入卡片 / please insert the card into " + name);
        setTimeout(poll, CARD_WAIT_MS);
        return;
      }
      log("  ReaderInsert = " + inserted);
      connect(CONNECT_TRIES);
    })();
    // A card that was just put in may still be resetting: the reader's
    // (negative, PC/SC) codes get a few more tries.
    function connect(triesLeft) {
      var r = step("ConnectCard");
      if (!r.ok && r.status < 0 && triesLeft > 1) {
        step("DisconnectCard");  // a failed connection may still hold the card
        setTimeout(function () { connect(triesLeft - 1); }, CARD_WAIT_MS);
        return;
      }
      // The card number is known once the card's data is read.
      $("readCard").disabled = !r.ok;
      $("loginTac").disabled = !r.ok;
      $("transfer").disabled = !r.ok;
      $("tacLogApply").disabled = !r.ok;
      done(r.ok);
    }
  }

  // Returns "ok", "missing" (this build cannot read card data yet) or "failed".
  function readCardData() {
    var basic = step("ReadBasicData");
    var accountCount = 0, payeeCount = 0;
    if (basic.ok) {
      show("CardNo", readAndLog("CardNo"));
      show("IssuerBankNo", readAndLog("IssuerBankNo"));
      accountCount = Number(readAndLog("AccountCount")) || 0;
      show("AccountCount", accountCount);
    }
    var payees = basic.ok || basic.missing ? step("ReadAuthInAcctNo") : { ok: false, missing: false };
    if (payees.ok) payeeCount = Number(readAndLog("AuthInCount")) || 0;
    var rows = $("accounts");
    rows.innerHTML = "";
    // Only what the card holds: its accounts and its payee pairs.
    for (var i = 0; i < Math.min(8, Math.max(accountCount, payeeCount)); i++) {
      var account = i < accountCount ? read("AccountNo" + i) : "-";
      var bank = i < payeeCount ? read("AuthInBankNo" + i) : "-";
      var payee = i < payeeCount ? read("AuthInAccountNo" + i) : "-";
      if (i < accountCount) log("  AccountNo" + i + " = " + account);
      if (i < payeeCount) log("  AuthInBankNo" + i + " / AuthInAccountNo" + i + " = " + bank + " / " + payee);
      var tr = document.createElement("tr");
      [String(i), account, bank, payee].forEach(function (c) {
        var td = document.createElement("td");
        td.textContent = c === undefined ? "(n/a)" : c;
        tr.appendChild(td);
      });
      rows.appendChild(tr);
    }
    // The transfer's defaults: from the card's first account to its first payee.
    if (basic.ok && !$("AccountNo").value) $("AccountNo").value = read("AccountNo0") || "";
    if (payees.ok && !$("InBankNo").value) $("InBankNo").value = read("AuthInBankNo0") || "";
    if (payees.ok && !$("InAccountNo").value) $("InAccountNo").value = read("AuthInAccountNo0") || "";
    if (basic.ok && payees.ok) return "ok";
    if ((basic.ok || basic.missing) && (payees.ok || payees.missing)) return "missing";
    return "failed";
  }

  // Returns "ok", "skipped" (no nono or SessionKey), "missing" or "failed".
  function loginTac() {
    var nono = $("nono").value;
    var sessionKey = $("sessionKey").value;
    if (!nono || !sessionKey) {
      log("login TAC skipped: no nono and SessionKey given");
      return "skipped";
    }
    try {
      atm.nono = nono;
      atm.SessionKey = sessionKey;
    } catch (e) {
      log("login TAC: the component takes no nono/SessionKey yet (" + e.message + ")");
      return "missing";
    }
    log("nono and SessionKey handed over");
    var r = step("DoLoginTAC");
    if (r.ok) show("SessionTAC", readAndLog("SessionTAC"));
    return r.ok ? "ok" : r.missing ? "missing" : "failed";
  }

  function serverDateTime() {
    var d = new Date();
    function two(n) { return (n < 10 ? "0" : "") + n; }
    return String(d.getFullYear()) + two(d.getMonth() + 1) + two(d.getDate()) +
           two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds());
  }

  var TRANSFER_FIELDS = ["PCode", "Amount", "FdId", "FdChkCode", "ServerDateTime", "AccountNo", "InBankNo",
                         "InAccountNo"];

  // The road of one transfer: the reader type, the transfer's data, then
  // DoTransferTAC with the PIN text. With reader type 1 the component's window
  // asks to pull the card out and put it back before confirming; with 2 and 3
  // the reader asks for the PIN (type 2) and the confirmation on its own keys.
  // Returns "ok", "missing" or "failed".
  function transfer() {
    var readerType = $("readerType").value;
    if (!step("SetReaderType", function () { return atm.SetReaderType(readerType); }).ok) return "failed";
    log("  ReaderType = " + read("ReaderType"));
    if (!$("ServerDateTime").value) $("ServerDateTime").value = serverDateTime();
    try {
      TRANSFER_FIELDS.forEach(function (name) {
        atm[name] = $(name).value;
        log(name + " = " + $(name).value);
      });
    } catch (e) {
      log("transfer: the component takes no transfer data yet (" + e.message + ")");
      return "missing";
    }
    var pin = readerType === "2" ? "" : $("pin").value;
    if (readerType === "2") log("請在讀卡機上輸入密碼並按確認 / enter the PIN and confirm on the reader");
    if (readerType === "1") log("請將金融卡拔出，重新插入後再按確認按鈕 / pull the card out, put it back, then confirm");
    var r = step("DoTransferTAC", function () { return atm.DoTransferTAC(pin); });
    if (!r.ok) return r.missing ? "missing" : "failed";
    log("transfer result:");
    show("IccSeqNo", readAndLog("IccSeqNo"));
    show("TAC", readAndLog("TAC"));
    show("EncOutAccountNo", readAndLog("EncOutAccountNo"));
    show("TransferSessionTAC", readAndLog("SessionTAC"));
    log("  (EncTAC is sealed too; only the native host reads it)");
    return "ok";
  }

  // After the transfer: the card's TAC log, which it gives only once a PIN was
  // proved, then an application the customer confirms in the component's
  // window; its TAC is the MAC of the values text. Returns "ok" or "failed".
  function tacLogAndApplication() {
    var pin = $("readerType").value === "2" ? "" : $("pin").value;
    if (!step("VerifyPIN", function () { return atm.VerifyPIN(pin); }).ok) return "failed";
    if (!step("ReadTACLog").ok) return "failed";
    for (var i = 0; i < 10; i++) {
      var record = read("TACLog" + i);
      if (record) log("  TACLog" + i + " = " + record);
      if (i === 0) show("TACLog0", record);
    }
    var account = read("AccountNo0");
    var values = "ATM-APPLY-01" + (account ? "&" + account : "");  // one '&' between values, none empty
    log("請在視窗中確認申辦資料 / confirm the application in the window");
    var r = step("DoApplyTAC", function () { return atm.DoApplyTAC("", "申辦業務&&帳號", values, ""); });
    if (!r.ok) return "failed";
    show("ApplyTAC", readAndLog("TAC"));
    return "ok";
  }

  function disconnect() {
    step("DisconnectCard");
    step("DisconnectDriver");
  }

  function runAll() {
    var wanted = params.reader || DEFAULT_READER;
    function finish(failure) {
      log(failure ? "demo FAILED: " + failure : "demo done", !!failure);
      document.title = failure ? "FAIL: " + failure : "PASS";
    }
    if (!showComponent()) return finish("component not found");
    if (!findReaders()) return finish("no reader");
    if ($("readers").value !== wanted) return finish("reader " + wanted + " not listed");
    connectCard(function (connected) {
      var failure = null;
      if (!connected) failure = "ConnectCard failed: " + read("ErrorInfo");
      else if (readCardData() === "failed") failure = "reading the card data failed: " + read("ErrorInfo");
      else {
        var login = loginTac();
        if (login === "failed") failure = "login TAC failed: " + read("ErrorInfo");
        else if (login !== "ok") log("transfer skipped: it needs the session key of a login");
        else if (transfer() === "failed") failure = "transfer failed: " + read("ErrorInfo");
        else if (tacLogAndApplication() === "failed") failure = "TAC log or application failed: " + read("ErrorInfo");
      }
      if (connected) disconnect();
      finish(failure);
    });
  }

  $("findReaders").onclick = findReaders;
  $("connectCard").onclick = connectCard;
  $("readCard").onclick = readCardData;
  $("loginTac").onclick = loginTac;
  $("transfer").onclick = transfer;
  $("tacLogApply").onclick = tacLogAndApplication;
  $("disconnect").onclick = disconnect;
  $("nono").value = params.nono || "";
  $("sessionKey").value = params.SessionKey || "";
  if (params.readerType) $("readerType").value = params.readerType;
  TRANSFER_FIELDS.forEach(function (name) { if (params[name]) $(name).value = params[name]; });
  $("pin").value = params.pin || "";

  window.addEventListener("load", function () {
    if (params.auto === "1") runAll();
    else showComponent();
  });
})();
