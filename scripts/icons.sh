#!/usr/bin/env bash
# Renders resources/icons/vorlune.svg into the hicolor bitmap sizes that the package installs
# (resources/icons/hicolor/NxN/vorlune.png), and vorlune-maskable.svg into the browser site's maskable icon.
# Run it after a change to an SVG and commit the PNGs.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  out=resources/icons/hicolor/${size}x${size}/vorlune.png
  mkdir -p "$(dirname "$out")"
  rsvg-convert -w "$size" -h "$size" resources/icons/vorlune.svg -o "$out"
  echo "$out"
done
rsvg-convert -w 512 -h 512 resources/icons/vorlune-maskable.svg -o resources/icons/vorlune-maskable-512.png
echo resources/icons/vorlune-maskable-512.png
