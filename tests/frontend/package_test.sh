#!/usr/bin/env bash
# The Debian package as a user gets it: built by cpack from the install rules and checked by scripts/package.sh
# (lintian, appstreamcli --pedantic, desktop-file-validate), unpacked into a scratch root, and its program
# started from there under a private Xvfb, with a fresh home and the source tree out of its reach. It must find
# its resources under the scratch root, show its first screen and quit cleanly.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION [release|instrumented]
# (instrumented: a sanitizer build, whose checks keep their source locations in the program)
set -euo pipefail
build=$1 source=$2 version=$3 kind=${4:-release}

scratch=$(mktemp -d)
xvfb=""
game=""
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$scratch/console.txt" ] && sed 's/^/  console: /' "$scratch/console.txt" >&2
  exit 1
}

# The package, and what a reviewer's tools say of it.
bash "$source/scripts/package.sh" --built "$build" "$scratch/out" >"$scratch/package.txt" 2>&1 ||
  { cat "$scratch/package.txt" >&2; fail "scripts/package.sh failed"; }
deb="$scratch/out/vorlune_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") (made: $(ls "$scratch/out"))"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsqlite3-0; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ "$recommends" == *libdecor-0-plugin-1-cairo* ]] || fail "Recommends lacks libdecor-0-plugin-1-cairo: $recommends"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"
for file in usr/games/vorlune usr/share/vorlune/fonts/DejaVuSans.ttf usr/share/vorlune/Localization/Game.csv \
  usr/share/applications/vorlune.desktop usr/share/icons/hicolor/scalable/apps/vorlune.svg \
  usr/share/metainfo/org.vorlune.vorlune.metainfo.xml usr/share/man/man6/vorlune.6.gz \
  usr/share/man/man6/vorlune-sim.6.gz usr/share/doc/vorlune/copyright usr/share/doc/vorlune/changelog.gz \
  usr/share/doc/vorlune/examples/classic.vsim usr/share/vorlune/no-compose; do
  [ -s "$root/$file" ] || fail "the package lacks /$file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/vorlune.png"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  shape=$(od -An -tu1 -j16 -N8 "$icon" 2>/dev/null |
    awk '{ printf "%dx%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }')
  [ "$shape" = "${size}x${size}" ] || fail "no ${size}x${size} PNG at $icon (${shape:-none})"
done
gzip -t "$root/usr/share/man/man6/vorlune.6.gz" || fail "the manual page is not gzipped"
if [ "$kind" = release ] && grep -a -q -F "$source" "$root/usr/games/vorlune"; then
  fail "the installed program holds the source tree's path $source"
fi
# Nothing of the package sits where Debian keeps other programs than games.
if [ -e "$root/usr/bin" ]; then fail "the package has a usr/bin: $(ls "$root/usr/bin")"; fi
# The copyright file in Debian's machine-readable form: a stanza for the game, one for the font.
copyright=$root/usr/share/doc/vorlune/copyright
head -n1 "$copyright" | grep -q -x -F "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not in the machine-readable format"
grep -q -x "Files: \*" "$copyright" && grep -q -x "Files: resources/fonts/DejaVuSans.ttf" "$copyright" ||
  fail "the copyright file lacks the game's or the font's Files: stanza"

# The installed runner: a link to the game's program, which plays the example as the build's runner does (the
# same trace, byte for byte), on the resources under the scratch root.
[ "$(readlink "$root/usr/games/vorlune-sim")" = vorlune ] || fail "usr/games/vorlune-sim is not a link to vorlune"
mkdir "$scratch/sim-home"
(cd / && HOME="$scratch/sim-home" "$root/usr/games/vorlune-sim" "$root/usr/share/doc/vorlune/examples/classic.vsim" \
  >"$scratch/installed.trace" 2>"$scratch/sim.txt") || { cat "$scratch/sim.txt" >&2; fail "the installed vorlune-sim failed"; }
"$build/src/sim/vorlune-sim" "$root/usr/share/doc/vorlune/examples/classic.vsim" >"$scratch/built.trace"
grep -q '^[0-9.]* text txtStart "Start"$' "$scratch/installed.trace" || fail "the installed vorlune-sim shows no texts"
diff -u "$scratch/built.trace" "$scratch/installed.trace" >&2 || fail "the installed vorlune-sim plays another game"
# Without the resources beside it, it says so and plays nothing.
mkdir -p "$scratch/bare/games"
cp "$root/usr/games/vorlune" "$scratch/bare/games/vorlune"
ln -s vorlune "$scratch/bare/games/vorlune-sim"
status=0
"$scratch/bare/games/vorlune-sim" </dev/null >"$scratch/bare.trace" 2>"$scratch/bare.txt" || status=$?
[ "$status" -eq 1 ] && grep -q "resources were not found" "$scratch/bare.txt" && [ ! -s "$scratch/bare.trace" ] ||
  fail "vorlune-sim without its resources: exit $status, $(cat "$scratch/bare.txt")"

# The installed program under Xvfb, from the root folder, in a home of its own.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || fail "Xvfb did not start"
display=":$(head -n1 "$scratch/display")"
mkdir "$scratch/home"
(cd / && exec env -u XDG_DATA_HOME -u SDL_VIDEODRIVER HOME="$scratch/home" DISPLAY="$display" \
  SDL_AUDIODRIVER=dummy "$root/usr/games/vorlune" >"$scratch/stdout.txt" 2>"$scratch/console.txt") &
game=$!
for _ in $(seq 200); do
  grep -q "first frame shown" "$scratch/console.txt" 2>/dev/null && break
  kill -0 "$game" 2>/dev/null || fail "the game ended before its first frame"
  sleep 0.1
done
grep -q "first frame shown" "$scratch/console.txt" || fail "no first frame within 20 s"
grep -q -x -F "info: resources: $root/usr/share/vorlune/" "$scratch/console.txt" ||
  fail "the resources were not found under the scratch root"
if grep -E "resource folder was not found|could not be loaded|Localisation:" "$scratch/console.txt"; then
  fail "something of the installed resources is missing"
fi
window=$(DISPLAY=$display xdotool search --name '^Vorlune$' | head -n1)
[ -n "$window" ] || fail "no window named Vorlune"
# The first screen: not a black window. The mean of every channel, 0 to 1.
shot="$scratch/first_screen.png"
DISPLAY=$display import -window "$window" "$shot"
mean=$(identify -format '%[fx:mean]' "$shot")
awk -v m="$mean" 'BEGIN { exit !(m > 0.02) }' || fail "the first screen is black (mean $mean)"

# Quitting: SDL turns SIGTERM into a quit event; the store is checkpointed into its one file.
kill -TERM "$game"
status=0
wait "$game" || status=$?
game=""
[ "$status" -eq 0 ] || fail "the game exited with $status"
store="$scratch/home/.local/share/vorlune/preferences.sqlite"
[ -s "$store" ] || fail "no store at $store"
[ ! -s "$store-wal" ] || fail "the store's log was not folded in at quit"
head -n1 "$scratch/package.txt"
echo "package $(basename "$deb"): the installed runner played the example as the build's does; the installed" \
  "game found its resources, showed its first screen (mean $mean) and quit cleanly"
