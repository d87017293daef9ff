#!/bin/bash
# The previous release for the upgrade test: the last tag (v*) before this
# commit, its tree unpacked into DIR and only its bridge host (with the
# module it loads) built in DIR/build; its extension is the folder of its tree.
#   previous-release.sh DIR     prints the tag
set -euo pipefail
top=$(cd "$(dirname "$0")/../../.." && pwd)
dir=${1:?usage: previous-release.sh DIR}
# A clone that came without tags still has the history: then the commit that
# first wrote the changelog's latest release.
tag=$(git -C "$top" describe --tags --abbrev=0 --match 'v*' HEAD 2> /dev/null) ||
  tag=$(git -C "$top" log --format=%h -S"$(head -n 1 "$top/packaging/changelog" | cut -d' ' -f1-2)" -- packaging/changelog |
        tail -n 1)
[ -n "$tag" ] || {
  echo "previous-release: no release tag (v*) before this commit, nor the changelog's history: tag the previous release" >&2
  exit 1
}
rm -rf "$dir"
mkdir -p "$dir"
git -C "$top" archive "$tag" | tar -x -C "$dir"
cmake -S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKELWEBATM_BROWSER=OFF \
  > "$dir/configure.log" 2>&1 || { tail -30 "$dir/configure.log" >&2; exit 1; }
cmake --build "$dir/build" -j "${KELWEBATM_JOBS:-$(nproc)}" --target kelwebatm-bridge-host > "$dir/build.log" 2>&1 ||
  { tail -30 "$dir/build.log" >&2; exit 1; }
echo "$tag"
