#!/bin/bash
# Builds kel-webatm-devkit beside the main package (./run package), and the
# JavaScript helper's npm tarball:
#   make-deb.sh BUILD_DIR OUT_DIR
# from the install rules of the component devkit, stripped, dated by the
# kit's changelog, its libraries' dependencies from dpkg-shlibdeps.
set -eu
build=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
stage=$(mktemp -d "${TMPDIR:-/tmp}/devkit-deb.XXXXXX")
trap 'rm -rf "$stage"' EXIT
root=$stage/root

version=$(dpkg-parsechangelog -l "$here/changelog" -S Version)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$here/changelog" -S Timestamp)}
arch=$(dpkg --print-architecture)
DESTDIR=$root cmake --install "$build" --component devkit --prefix /usr --strip > "$stage/install.log"
doc=$root/usr/share/doc/kel-webatm-devkit
gzip -9 -n -c "$here/changelog" > "$doc/changelog.gz"
cp "$repo/packaging/copyright" "$doc/copyright"
mkdir -p "$root/usr/share/man/man1"
gzip -9 -n -c "$here/webatm-devkit.1" > "$root/usr/share/man/man1/webatm-devkit.1.gz"
# The JavaScript helper's npm tarball (not published), in the package too:
# a bank's tests install it from there.
js_version=$(sed -n 's/^  "version": "\(.*\)",$/\1/p' "$repo/devkit/js/package.json")
tgz=""
if command -v npm > /dev/null; then
  (cd "$repo/devkit/js" && npm pack --quiet --pack-destination "$stage" > /dev/null)
  tgz=$stage/kel-webatm-devkit-$js_version.tgz
  cp "$tgz" "$root/usr/share/kel-webatm-devkit/js/"
fi

# dpkg-shlibdeps wants a source package's control file beside what it reads.
mkdir -p "$stage/debian"
printf 'Source: kel-webatm-devkit\n\nPackage: kel-webatm-devkit\nArchitecture: any\n' > "$stage/debian/control"
shlibs=$(cd "$stage" && dpkg-shlibdeps -O -e root/usr/lib/kel-webatm-devkit/* 2> /dev/null | sed -n 's/^shlibs:Depends=//p')
size=$(du -k -s --apparent-size "$root" | cut -f1)
mkdir -p "$root/DEBIAN"
cat > "$root/DEBIAN/control" <<CONTROL
Package: kel-webatm-devkit
Version: $version
Architecture: $arch
Maintainer: kel-webatm packagers <packaging@kel-webatm.invalid>
Installed-Size: $size
Depends: ${shlibs:+$shlibs, }pcscd
Recommends: kel-webatm
Section: devel
Priority: optional
Description: web-ATM card plug-in: the bank's developer kit
 Lets a bank test its web-ATM pages and its server against the plug-in
 without a card or a reader: a pcscd of its own with two virtual readers
 and a virtual card (over a unix socket, nothing on the network, the
 system's readers untouched), a PIN pad driven from the command line, the
 bank side's checks (JSON in and out), test vectors and the bank side's
 guide.
CONTROL
(cd "$root" && find usr -type f -exec md5sum {} + | sort -k2) > "$root/DEBIAN/md5sums"
chmod -R u=rwX,go=rX "$root"
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$out"
deb=$out/kel-webatm-devkit_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" > /dev/null
echo "$deb"
# And beside the package.
if [ -n "$tgz" ]; then
  cp "$tgz" "$out/" && echo "$out/${tgz##*/}"
fi
