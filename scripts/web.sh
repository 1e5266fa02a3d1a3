#!/usr/bin/env bash
# Builds the browser game (preset `web`) and serves its site on http://127.0.0.1:8080/ as a static host should:
# each file's compressed copy with its Content-Encoding, and the cache headers the README lists.
# Usage: scripts/web.sh [--build] [PORT]   (--build: only build the site, into build/web/site)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --web
cmake --preset web >/dev/null
cmake --build --preset web --parallel "$(nproc)"
[ "${1:-}" = "--build" ] && exit 0
npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
exec node tests/web/site_server.mjs build/web/site "${1:-8080}"
