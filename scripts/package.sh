#!/usr/bin/env bash
# Builds the Debian package and checks it as a distribution's reviewer would: lintian with no error and no
# warning (what it is told to let be is in resources/debian/lintian-overrides, each with its reason), the
# AppStream metainfo with `appstreamcli validate --pedantic` and the .desktop file with
# desktop-file-validate, both without a complaint, and the changelog naming this version and the metainfo's
# date. Prints where the package is and what it holds.
# Usage: scripts/package.sh [--built BUILD_DIR] [OUT_DIR]
#   Without --built it installs what is missing, then configures and builds the default preset
#   (build/default); with it, BUILD_DIR is taken as it is built. OUT_DIR: where the .deb goes
#   (default BUILD_DIR/package).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=""
if [ "${1:-}" = "--built" ]; then
  build=$2
  shift 2
else
  "$source_dir/scripts/deps.sh"
  cmake --preset default -S "$source_dir" >/dev/null
  cmake --build --preset default --parallel "$(nproc)" >/dev/null
  build=$source_dir/build/default
fi
out=${1:-$build/package}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb lintian appstreamcli desktop-file-validate dpkg-parsechangelog; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package, from the install rules.
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$work/cpack.txt" 2>&1 ||
  { cat "$work/cpack.txt" >&2; fail "cpack failed"; }
rm -rf "$out/_CPack_Packages"
deb=$(find "$out" -maxdepth 1 -name 'vorlune_*.deb' | head -n1)
[ -n "$deb" ] || fail "cpack made no vorlune_*.deb (made: $(ls "$out"))"
version=$(dpkg-deb -f "$deb" Version)

# lintian, as a reviewer runs it (root is allowed here: a build machine's container often runs as root).
lintian --fail-on error,warning --display-info --allow-root "$deb" >"$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt" >&2; fail "lintian: $(grep -c '^[EW]:' "$work/lintian.txt") errors and warnings"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
metainfo=$root/usr/share/metainfo/org.vorlune.vorlune.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.txt" 2>&1 ||
  { cat "$work/appstream.txt" >&2; fail "the AppStream metainfo does not validate"; }
# Pedantic hints do not fail the validation: none is let be either.
if grep -q -E '^[EWIP]: ' "$work/appstream.txt"; then
  cat "$work/appstream.txt" >&2
  fail "appstreamcli has something to say about the metainfo"
fi
desktop-file-validate "$root/usr/share/applications/vorlune.desktop" >"$work/desktop.txt" 2>&1 &&
  [ ! -s "$work/desktop.txt" ] || { cat "$work/desktop.txt" >&2; fail "the .desktop file does not validate"; }

# The changelog's latest entry is this version, dated as the metainfo dates it.
gunzip -c "$root/usr/share/doc/vorlune/changelog.gz" >"$work/changelog"
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$logged" = "$version" ] || fail "the changelog's latest entry is $logged, the package $version"
logged_date=$(date -u -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" +%F)
released=$(sed -n 's/.*<release version="[^"]*" date="\([^"]*\)".*/\1/p' "$metainfo" | head -n1)
[ "$logged_date" = "$released" ] ||
  fail "the changelog dates $version $logged_date, the metainfo $released (resources/debian/changelog)"

echo "$deb ($(stat -c %s "$deb") bytes): lintian, appstreamcli --pedantic and desktop-file-validate clean"
sed -n '/^[IP]: /s/^/  lintian /p' "$work/lintian.txt"
echo "It installs:"
dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ { printf "  %8d %s%s\n", $3, substr($6, 2), ($7 == "->" ? " -> " $8 : "") }'
