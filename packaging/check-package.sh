#!/bin/bash
# The Debian package as Debian and the browsers see it:
#   check-package.sh DEB [DDEB]
# - lintian finds no error and no warning in either package (the tags kept
#   on purpose are overridden in the package, each with its reason);
# - each dependency is named once;
# - built again from the same sources in another folder, each package is
#   byte-identical (rebuild-compare.sh);
# once the package is installed (./run package-test installs it first):
# - each browser finds the card host's manifest in the folder where it looks
#   for the system's hosts, owned by the package, naming the installed host
#   and allowing the installed extension;
# - webatm doctor points to example settings that are there.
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

# --- installed ----------------------------------------------------------------
package=$(dpkg-deb --field "$deb" Package)
version=$(dpkg-deb --field "$deb" Version)
if [ "$(dpkg-query -W -f='${Status} ${Version}' "$package" 2> /dev/null)" != "install ok installed $version" ]; then
  problem "$package $version is not installed: install it, then check again"
  exit 1
fi
owned() { dpkg-query -S "$1" 2> /dev/null | grep -q "^$package: $1\$"; }

host=kel.webatm.bridge
extension=$(dpkg-query -L "$package" | grep '/extension/manifest.json$' | head -n 1)
[ -n "$extension" ] || problem "the package installs no extension manifest"
command -v node > /dev/null || problem "node is not installed: the manifests cannot be read"

# Where each browser reads the system's native-messaging hosts, as its own
# documentation states, and the manifest form it takes.
browsers=(
  "Chromium        /etc/chromium/native-messaging-hosts     chromium"
  "Google Chrome   /etc/opt/chrome/native-messaging-hosts   chromium"
  "Microsoft Edge  /etc/opt/edge/native-messaging-hosts     chromium"
  "Firefox         /usr/lib/mozilla/native-messaging-hosts  firefox"
)
for row in "${browsers[@]}"; do
  read -r -a words <<< "$row"
  form=${words[-1]}
  folder=${words[-2]}
  browser=${words[*]:0:${#words[@]}-2}
  manifest=$folder/$host.json
  if [ ! -f "$manifest" ]; then problem "$browser: no $manifest"; continue; fi
  owned "$manifest" || problem "$browser: $manifest is not the package's"
  # The manifest's name is its file's, its host the installed one, and it
  # allows the extension the package installs (Chromium's ID is derived from
  # the extension's public key, Firefox's is the one the extension names).
  verdict=$(node - "$manifest" "$extension" "$host" "$form" << 'EOF'
const fs = require("fs");
const crypto = require("crypto");
const [manifestPath, extensionPath, host, form] = process.argv.slice(2);
const m = JSON.parse(fs.readFileSync(manifestPath, "utf8"));
const e = JSON.parse(fs.readFileSync(extensionPath, "utf8"));
const wrong = [];
if (m.name !== host) wrong.push(`name ${m.name}, not ${host}`);
if (m.type !== "stdio") wrong.push(`type ${m.type}, not stdio`);
if (typeof m.path !== "string" || !m.path.startsWith("/")) wrong.push(`path ${m.path} is not absolute`);
if (form === "chromium") {
  const digest = crypto.createHash("sha256").update(Buffer.from(e.key, "base64")).digest("hex").slice(0, 32);
  const id = [...digest].map((c) => String.fromCharCode(97 + parseInt(c, 16))).join("");
  const want = `chrome-extension://${id}/`;
  if (JSON.stringify(m.allowed_origins) !== JSON.stringify([want]))
    wrong.push(`allowed_origins ${JSON.stringify(m.allowed_origins)}, not ["${want}"]`);
} else {
  const id = e.browser_specific_settings && e.browser_specific_settings.gecko && e.browser_specific_settings.gecko.id;
  if (!Array.isArray(m.allowed_extensions) || !m.allowed_extensions.includes(id))
    wrong.push(`allowed_extensions ${JSON.stringify(m.allowed_extensions)} lacks ${id}`);
}
console.log(wrong.length ? "wrong " + wrong.join("; ") : "path " + m.path);
EOF
  )
  case "$verdict" in
    "path "*)
      path=${verdict#path }
      if [ -x "$path" ] && owned "$path"; then
        ok "$browser: $manifest names the installed host $path"
      else
        problem "$browser: $manifest names $path, which is not the package's program"
      fi ;;
    *) problem "$browser: $manifest: ${verdict#wrong }" ;;
  esac
done

# doctor, for a machine whose settings are missing, names the example to copy:
# it must be there, and be the package's.
example=$(KELWEBATM_CONFIG=/nonexistent/kel-webatm/plugin.conf webatm doctor 2> /dev/null |
  sed -n 's/^ *the form of each setting: //p')
if [ -n "$example" ] && [ -f "$example" ] && owned "$example"; then
  ok "webatm doctor names the installed example settings $example"
else
  problem "webatm doctor names no installed example settings (it said: ${example:-nothing})"
fi

exit $failed
