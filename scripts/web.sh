#!/usr/bin/env bash
# Builds the browser game (preset `web`) and serves its site on http://127.0.0.1:8080/.
# Usage: scripts/web.sh [--build]   (--build: only build the site, into build/web/site)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --web python3
cmake --preset web >/dev/null
cmake --build --preset web --parallel "$(nproc)"
[ "${1:-}" = "--build" ] && exit 0
echo "Vorlune at http://127.0.0.1:8080/ (Ctrl+C stops it)"
exec python3 -m http.server 8080 --bind 127.0.0.1 --directory build/web/site
