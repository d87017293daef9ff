// The harness of the browser-tier pages: each check prints one line on the
// console, and the verdict goes to the title ("PASS" or "FAIL: ..."), which
// browser-host turns into its exit status.
var T = (function () {
  "use strict";
  var failures = [];

  function show(v) { return typeof v === "string" ? JSON.stringify(v) : String(v) + " (" + typeof v + ")"; }

  function parse(search) {
    var out = {};
    search.replace(/^\?/, "").split("&").forEach(function (pair) {
      if (!pair) return;
      var eq = pair.indexOf("=");
      out[decodeURIComponent(eq < 0 ? pair : pair.slice(0, eq))] = eq < 0 ? "" : decodeURIComponent(pair.slice(eq + 1));
    });
    return out;
  }

  var t = {
    params: parse(location.search),
    atm: function (id) { return document.getElementById(id || "atm"); },
    ok: function (cond, what) {
      console.log((cond ? "ok   " : "FAIL ") + what);
      if (!cond) failures.push(what);
    },
    eq: function (actual, expected, what) {
      var good = actual === expected;
      t.ok(good, what + (good ? "" : ": got " + show(actual) + ", want " + show(expected)));
    },
    // The call must raise a script error; a value coming back is a failure.
    throws: function (fn, what) {
      var value;
      try {
        value = fn();
      } catch (e) {
        t.ok(true, what + " (" + e + ")");
        return;
      }
      t.ok(false, what + ": no script error, got " + show(value));
    },
    done: function () {
      document.title = failures.length ? "FAIL: " + failures.join("; ") : "PASS";
    },
    // Runs body(finish) at load; body calls finish() when its checks are over.
    runAsync: function (body) {
      window.addEventListener("load", function () {
        try {
          body(t.done);
        } catch (e) {
          t.ok(false, "uncaught " + e);
          t.done();
        }
      });
    },
    run: function (body) {
      t.runAsync(function (finish) { body(); finish(); });
    }
  };
  // An error outside the checks ends the page at once instead of by timeout.
  window.addEventListener("error", function (e) {
    t.ok(false, "uncaught " + e.message + " at line " + e.lineno);
    t.done();
  });
  return t;
})();
