// What the demo page uses to read its address and fill its fields.
"use strict";

// The query of location.search as an object of decoded texts.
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
// A field the page does not have is left alone.
function show(id, text) { if ($(id)) $(id).textContent = text === undefined ? "(n/a)" : String(text); }
