#!/bin/bash
# The package built again from the same sources, in a folder of its own and
# at another time, must be the same bytes:
#   rebuild-compare.sh DEB [DDEB]
# copies this checkout's tracked files into a new folder under $TMPDIR, runs
# ./run package there (nothing of this tree's build is reused) and compares
# each package byte for byte; where they differ, it names the files inside
# that differ. An auditor does the same with the bank's package:
#   rebuild-compare.sh /path/to/kel-webatm_VERSION_amd64.deb
# in a checkout of the commit the package says it was built from.
set -u

top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: rebuild-compare.sh DEB [DDEB]" >&2; exit 2; }
failed=0
ok() { echo "ok      $*"; }
problem() { echo "FAILED  $*"; failed=1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kelwebatm-rebuild.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
(cd "$top" && git ls-files -z | tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$work/src" || {
  echo "FAILED  cannot copy the sources into $work/src"
  exit 1
}
# A release is built again as a release, with the identity the caller gives
# (KELWEBATM_EXTENSION_KEY, KELWEBATM_FIREFOX_EXTENSION_ID), as ./run package --release takes it.
kind=()
case "$(dpkg-deb --field "$1" Version)" in *~dev) ;; *) kind=(--release) ;; esac
echo "building the package again in $work/src ${kind[*]}"
if ! "$work/src/run" package "${kind[@]}" > "$work/build.log" 2>&1; then
  tail -40 "$work/build.log"
  echo "FAILED  the second build (its log is above)"
  exit 1
fi

for built in "$@"; do
  name=$(basename "$built")
  again=$work/src/build/package/$name
  if [ ! -e "$again" ]; then
    problem "the second build made no $name"
  elif cmp -s "$built" "$again"; then
    ok "$name built again elsewhere is byte-identical (sha256 $(sha256sum < "$built" | cut -c1-16)...)"
  else
    problem "$name built again elsewhere differs; the files inside that differ:"
    mkdir -p "$work/a" "$work/b"
    dpkg-deb -R "$built" "$work/a/$name" && dpkg-deb -R "$again" "$work/b/$name"
    diff -rq "$work/a/$name" "$work/b/$name" | sed 's/^/        /'
    echo "        (the archives' own headers and times differ when no file does)"
  fi
done
exit $failed
