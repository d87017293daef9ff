#!/bin/bash
# The Debian package as Debian and the browsers see it:
#   check-package.sh DEB [DDEB]
# - lintian finds no error and no warning in either package (the tags kept
#   on purpose are overridden in the package, each with its reason);
# - each dependency is named once;
# - every ELF file is built with Debian's hardening flags;
# - built again from the same sources in another folder, each package is
#   byte-identical (rebuild-compare.sh);
# once the package is installed (./run package-test installs it first):
# - each browser finds the card host's manifest in the folder where it looks
#   for the system's hosts, owned by the package, naming the installed host
#   and allowing the installed extension, and finds that extension where it
#   looks for extensions installed outside its store (Chromium, Google Chrome
#   and Microsoft Edge: a file named by the ID pointing at the CRX; Firefox:
#   the add-on in the system's add-on folder);
# - webatm doctor points to example settings that are there;
# - a package whose extension has the development identity of the tree (its
#   CRX's key or its add-on's Firefox ID) is marked as a development build in
#   its version (~dev), its description and doctor's first line, and one
#   without it is marked nowhere; the extension's version is digits and dots.
# Exits non-zero when any check fails.
set -u

deb=${1:?usage: check-package.sh DEB [DDEB]}
ddeb=${2:-}
failed=0
ok() { echo "ok      $*"; }
problem() { echo "FAILED  $*"; failed=1; }

# --- the package files --------------------------------------------------------
for package in "$deb" $ddeb; do
  if ! command -v lintian > /dev/null; then problem "lintian is not installed"; break; fi
  tags=$(lintian --fail-on error,warning "$package" 2> /dev/null); status=$?
  if [ $status -eq 0 ] && [ -z "$tags" ]; then
    ok "lintian: $(basename "$package") has no error and no warning"
  else
    problem "lintian: $(basename "$package") (exit status $status):"; echo "$tags"
  fi
done

# Built again from the same sources elsewhere, each package is the same bytes.
"$(dirname "$0")/rebuild-compare.sh" "$deb" $ddeb || failed=1

# Depends as the package states it: every name once, whatever its version or
# alternatives.
twice=$(dpkg-deb --field "$deb" Depends | tr ',|' '\n\n' | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$' | sort | uniq -d)
if [ -z "$twice" ]; then ok "Depends names each package once"; else problem "Depends names twice:" $twice; fi

# --- hardening ----------------------------------------------------------------
# Every ELF file of the package is built with Debian's hardening flags: stack
# protector, _FORTIFY_SOURCE, full RELRO with -z now (and PIE for programs),
# by hardening-check (devscripts), else by readelf. Control-flow protection is
# read from the code itself: Debian 12's own start files carry no CET note, so
# no program linked here gets one; -fcf-protection shows as the endbr64 that
# begins every function a call may reach indirectly.
elfs=$(mktemp -d "${TMPDIR:-/tmp}/check-package.XXXXXX")
dpkg-deb -x "$deb" "$elfs"
hardened() {  # FILE: says what it lacks, if anything
  local f=$1 lacks=() code
  if command -v hardening-check > /dev/null; then
    hardening-check --quiet --nocfprotection "$f" > /dev/null 2>&1 ||
      lacks+=("$(hardening-check --quiet --nocfprotection "$f" 2>&1 | sed 1d | grep -v '(ignored)' | tr -s ' \n' ' ')")
  else
    readelf -lW "$f" | grep -q GNU_RELRO || lacks+=("RELRO")
    readelf -dW "$f" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || lacks+=("-z now")
    readelf -sW --dyn-syms "$f" | grep -q __stack_chk_fail || lacks+=("stack protector")
    readelf -sW --dyn-syms "$f" | grep -Eq '__[a-z_]+_chk(@|$| )' || lacks+=("_FORTIFY_SOURCE")
  fi
  code=$(objdump -d --no-show-raw-insn "$f" 2> /dev/null)
  [ "$(grep -c endbr64 <<< "$code")" -ge $(( $(grep -cP '\tret' <<< "$code") / 2 )) ] || lacks+=("-fcf-protection")
  [ ${#lacks[@]} -eq 0 ] || echo "${lacks[*]}"
}
checked=0 unhardened=0
while IFS= read -r -d '' f; do
  [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || continue
  checked=$((checked + 1))
  lacks=$(hardened "$f")
  [ -z "$lacks" ] || { problem "hardening: ${f#"$elfs"} lacks: $lacks"; unhardened=$((unhardened + 1)); }
done < <(find "$elfs" -type f -print0)
rm -rf "$elfs"
if [ $checked -eq 0 ]; then
  problem "hardening: the package holds no ELF file"
elif [ $unhardened -eq 0 ]; then
  ok "hardening: each of the $checked ELF files is built with the hardening flags"
fi

# --- installed ----------------------------------------------------------------
package=$(dpkg-deb --field "$deb" Package)
version=$(dpkg-deb --field "$deb" Version)
if [ "$(dpkg-query -W -f='${Status} ${Version}' "$package" 2> /dev/null)" != "install ok installed $version" ]; then
  problem "$package $version is not installed: install it, then check again"
  exit 1
fi
owned() { dpkg-query -S "$1" 2> /dev/null | grep -q "^$package: $1\$"; }

host=kel.webatm.bridge
command -v node > /dev/null || { problem "node is not installed: the manifests cannot be read"; exit 1; }
facts() { node "$(dirname "$0")/extension-facts.mjs" "$1"; }
crx=$(dpkg-query -L "$package" | grep '\.crx$' | head -n 1)
xpi=$(dpkg-query -L "$package" | grep '\.xpi$' | head -n 1)
[ -n "$crx" ] || problem "the package installs no CRX"
[ -n "$xpi" ] || problem "the package installs no .xpi"
crx_facts=$(facts "$crx") || problem "$crx: not a CRX3 a browser would install"
xpi_facts=$(facts "$xpi") || problem "$xpi: not an add-on Firefox would install"

# Where each browser reads the system's native-messaging hosts and the
# extensions installed outside its store, as its own documentation states,
# and the form it takes them in.
browsers=(
  "Chromium        /etc/chromium/native-messaging-hosts     /usr/lib/chromium/extensions          chromium"
  "Google Chrome   /etc/opt/chrome/native-messaging-hosts   /usr/share/google-chrome/extensions   chromium"
  "Microsoft Edge  /etc/opt/edge/native-messaging-hosts     /usr/share/microsoft-edge/extensions  chromium"
  "Firefox         /usr/lib/mozilla/native-messaging-hosts  /usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}  firefox"
)
for row in "${browsers[@]}"; do
  read -r -a words <<< "$row"
  form=${words[-1]}
  extensions=${words[-2]}
  folder=${words[-3]}
  browser=${words[*]:0:${#words[@]}-3}
  manifest=$folder/$host.json
  if [ ! -f "$manifest" ]; then problem "$browser: no $manifest"; continue; fi
  owned "$manifest" || problem "$browser: $manifest is not the package's"
  # The manifest's name is its file's, its host the installed one, and it
  # allows the extension the package installs for that browser (Chromium's
  # ID is the CRX's signing key's, Firefox's the one the add-on names); the
  # extension is where the browser looks for it, in the form it takes.
  verdict=$(node - "$manifest" "$host" "$form" "$extensions" "$crx" "$crx_facts" "$xpi" "$xpi_facts" << 'EOF'
const fs = require("fs");
const [manifestPath, host, form, extensions, crx, crxFacts, xpi, xpiFacts] = process.argv.slice(2);
const m = JSON.parse(fs.readFileSync(manifestPath, "utf8"));
const wrong = [];
const files = [];
if (m.name !== host) wrong.push(`name ${m.name}, not ${host}`);
if (m.type !== "stdio") wrong.push(`type ${m.type}, not stdio`);
if (typeof m.path !== "string" || !m.path.startsWith("/")) wrong.push(`path ${m.path} is not absolute`);
if (form === "chromium") {
  const { id, manifest } = JSON.parse(crxFacts);
  const want = `chrome-extension://${id}/`;
  if (JSON.stringify(m.allowed_origins) !== JSON.stringify([want]))
    wrong.push(`allowed_origins ${JSON.stringify(m.allowed_origins)}, not ["${want}"]`);
  const external = `${extensions}/${id}.json`;
  files.push(external);
  if (!fs.existsSync(external)) wrong.push(`no ${external}`);
  else {
    const e = JSON.parse(fs.readFileSync(external, "utf8"));
    if (e.external_crx !== crx) wrong.push(`${external} names ${e.external_crx}, not ${crx}`);
    if (e.external_version !== manifest.version)
      wrong.push(`${external} says version ${e.external_version}, the CRX ${manifest.version}`);
  }
} else {
  const { manifest } = JSON.parse(xpiFacts);
  const id = manifest.browser_specific_settings && manifest.browser_specific_settings.gecko.id;
  if (!Array.isArray(m.allowed_extensions) || !m.allowed_extensions.includes(id))
    wrong.push(`allowed_extensions ${JSON.stringify(m.allowed_extensions)} lacks ${id}`);
  const want = `${extensions}/${id}.xpi`;
  files.push(want);
  if (xpi !== want) wrong.push(`the add-on is ${xpi}, not ${want}`);
  if (manifest.manifest_version !== 2) wrong.push(`the add-on's manifest is version ${manifest.manifest_version}, not 2`);
}
console.log(wrong.length ? "wrong " + wrong.join("; ") : "path " + m.path + " " + files.join(" "));
EOF
  )
  case "$verdict" in
    "path "*)
      read -r -a found <<< "${verdict#path }"
      path=${found[0]}
      if [ -x "$path" ] && owned "$path"; then
        ok "$browser: $manifest names the installed host $path"
      else
        problem "$browser: $manifest names $path, which is not the package's program"
      fi
      for f in "${found[@]:1}"; do
        if owned "$f"; then ok "$browser: the extension is installed as $f"; else problem "$browser: $f is not the package's"; fi
      done ;;
    *) problem "$browser: $manifest: ${verdict#wrong }" ;;
  esac
done

# Debian's Firefox ESR looks in the system's add-on folder at each start only
# with the package's preference (else a profile of before the install starts
# the extension one start late).
prefs=/etc/firefox-esr/kel-webatm.js
if owned "$prefs" && grep -q '^pref("extensions.startupScanScopes", 8);' "$prefs"; then
  ok "Firefox: $prefs has Firefox look for new system add-ons at each start"
else
  problem "Firefox: no $prefs of the package setting extensions.startupScanScopes"
fi

# The update manifest a fleet's policy points at: the package's CRX, its ID
# and the package's version, so that an upgrade reaches the profiles.
update=$(dirname "$crx")/update.xml
# The extension's own version: digits and dots, without Debian's ~dev or revision.
extension_version=${version%%[~-]*}
crx_id=$(node -e 'console.log(JSON.parse(process.argv[1]).id)' "$crx_facts" 2> /dev/null)
if owned "$update" && grep -q "appid=\"$crx_id\"" "$update" &&
   grep -q "codebase=\"file://$crx\" version=\"$extension_version\"" "$update"; then
  ok "fleet: $update names $crx, version $extension_version"
else
  problem "fleet: $update is not the package's update manifest for $crx of version $extension_version"
fi

# doctor, for a machine whose settings are missing, names the example to copy:
# it must be there, and be the package's.
example=$(KELWEBATM_CONFIG=/nonexistent/kel-webatm/plugin.conf webatm doctor 2> /dev/null |
  sed -n 's/^ *the form of each setting: //p')
if [ -n "$example" ] && [ -f "$example" ] && owned "$example"; then
  ok "webatm doctor names the installed example settings $example"
else
  problem "webatm doctor names no installed example settings (it said: ${example:-nothing})"
fi

# The development identity as the source tree has it, against what the
# package installs and what it says of itself.
marks=$(node - "$(dirname "$0")/../web/extension/manifest.json" "$crx_facts" "$xpi_facts" "$version" \
  "$(dpkg-deb --field "$deb" Description)" \
  "$(KELWEBATM_CONFIG=/nonexistent/kel-webatm/plugin.conf webatm doctor 2> /dev/null | head -n 1)" << 'EOF'
const fs = require("fs");
const crypto = require("crypto");
const [source, crxFacts, xpiFacts, version, description, doctor] = process.argv.slice(2);
const tree = JSON.parse(fs.readFileSync(source, "utf8"));
const digest = crypto.createHash("sha256").update(Buffer.from(tree.key, "base64")).digest("hex").slice(0, 32);
const developmentId = [...digest].map((c) => "abcdefghijklmnop"[parseInt(c, 16)]).join("");
const crx = JSON.parse(crxFacts);
const xpi = JSON.parse(xpiFacts).manifest;
const development = crx.id === developmentId ||
  xpi.browser_specific_settings.gecko.id === tree.browser_specific_settings.gecko.id;
const marked = { version: version.endsWith("~dev"), description: description.includes("DEVELOPMENT BUILD"),
                 doctor: doctor.includes("development build") };
const wrong = Object.keys(marked).filter((k) => marked[k] !== development).map((k) => "the " + k);
for (const [name, v] of [["CRX", crx.manifest.version], ["add-on", xpi.version]])
  if (!/^[0-9]+(\.[0-9]+)*$/.test(v) || v !== version.replace(/~dev$/, "")) wrong.push(`the ${name}'s version ${v}`);
console.log((wrong.length ? "wrong " : "right ") + (development ? "development" : "release") + " " + wrong.join(", "));
EOF
) || marks="wrong: the identities could not be read"
case "$marks" in
  "right development"*) ok "a development build (the tree's own extension identity), marked so in its version $version, its description and doctor's first line" ;;
  "right release"*) ok "a release (an extension identity of its own), marked nowhere as a development build" ;;
  *) problem "the development build's marks disagree with its extension's identity: ${marks#wrong }" ;;
esac

exit $failed
