// Which site (registrable domain) a host name belongs to, so that the relay
// can count the refused origins of one site together. The table is a trimmed
// copy of the public suffix list kept in the tree, so every build of the same
// tree counts the same: only suffixes of more than one label are listed (any
// top-level domain alone is a suffix already), for the country domains of the
// bank's region and the common ones elsewhere, and a few hosting domains
// whose sub-domains belong to different owners. A suffix missing here only
// makes a site larger: its refused origins are held back together, and an
// allowed origin is never held back by them.
"use strict";

var PUBLIC_SUFFIXES = new Set([
  // Taiwan
  "com.tw", "net.tw", "org.tw", "edu.tw", "gov.tw", "idv.tw", "game.tw", "ebiz.tw", "club.tw", "mil.tw",
  // Hong Kong, Macao, mainland China
  "com.hk", "net.hk", "org.hk", "edu.hk", "gov.hk", "idv.hk", "com.mo", "net.mo", "org.mo", "gov.mo",
  "com.cn", "net.cn", "org.cn", "edu.cn", "gov.cn", "ac.cn",
  // Japan, Korea
  "co.jp", "ne.jp", "or.jp", "ac.jp", "ad.jp", "ed.jp", "go.jp", "gr.jp", "lg.jp",
  "co.kr", "ne.kr", "or.kr", "ac.kr", "go.kr", "re.kr",
  // South-east Asia
  "com.sg", "net.sg", "org.sg", "edu.sg", "gov.sg", "com.my", "net.my", "org.my", "gov.my",
  "co.th", "in.th", "or.th", "go.th", "ac.th", "com.ph", "net.ph", "org.ph", "gov.ph",
  "co.id", "or.id", "ac.id", "go.id", "web.id", "com.vn", "net.vn", "org.vn", "gov.vn",
  // Oceania, India
  "com.au", "net.au", "org.au", "edu.au", "gov.au", "asn.au", "id.au",
  "co.nz", "net.nz", "org.nz", "govt.nz", "ac.nz", "co.in", "net.in", "org.in", "gov.in", "ac.in",
  // Europe, the Americas, Africa
  "co.uk", "org.uk", "me.uk", "ltd.uk", "plc.uk", "net.uk", "ac.uk", "gov.uk", "nhs.uk", "sch.uk",
  "com.br", "net.br", "org.br", "gov.br", "com.mx", "org.mx", "gob.mx", "com.ar", "com.tr", "gov.tr",
  "co.za", "org.za", "gov.za", "com.ua", "com.ru", "co.il", "org.il", "ac.il",
  // hosting domains whose sub-domains belong to different owners
  "github.io", "gitlab.io", "netlify.app", "vercel.app", "pages.dev", "workers.dev", "web.app",
  "firebaseapp.com", "herokuapp.com", "appspot.com", "blogspot.com", "azurewebsites.net",
  "cloudfront.net", "amazonaws.com", "ngrok.io", "ngrok-free.app",
]);

// The registrable domain of hostname (lower case, as URL gives it): the
// public suffix and one label more. An IP address, a single label or a
// public suffix itself is its own site.
function registrableDomain(hostname) {
  if (!hostname.includes(".") || hostname.startsWith("[") || /^[0-9.]+$/.test(hostname)) return hostname;
  const labels = hostname.replace(/\.$/, "").split(".");
  // The longest listed suffix; else the last label.
  let suffixLength = 1;
  for (let n = labels.length; n >= 2; n--) {
    if (PUBLIC_SUFFIXES.has(labels.slice(-n).join("."))) {
      suffixLength = n;
      break;
    }
  }
  return suffixLength >= labels.length ? labels.join(".") : labels.slice(-(suffixLength + 1)).join(".");
}
