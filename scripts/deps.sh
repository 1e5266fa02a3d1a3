#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, or says exactly what to install.
# Usage: scripts/deps.sh [--web] [extra-package ...]
#   --web: also what the WebAssembly build (preset `web`) and its tests in node need.
# The optional packages are tried too; without them the tests that need them say so and are skipped.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core
          xvfb xauth xdotool imagemagick clang-tidy dpkg-dev
          lintian appstream desktop-file-utils)
# The game under a Wayland compositor (tests/frontend/wayland_test.sh), with the title bar that libdecor
# draws where the compositor wants the window to draw its own.
optional=(weston libdecor-0-plugin-1-cairo)
if [ "${1:-}" = "--web" ]; then
  shift
  packages+=(clang-16 lld-16 llvm-16 wasi-libc libc++-16-dev-wasm32 libc++abi-16-dev-wasm32
             libclang-rt-16-dev-wasm32 nodejs python3-fonttools binaryen)
fi
packages+=("$@")

# not_installed PACKAGE...: those of them that are not installed.
not_installed() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t missing_optional < <(not_installed "${optional[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  if [ ${#missing_optional[@]} -gt 0 ]; then
    echo "Installing (optional): ${missing_optional[*]}"
    apt-get install -y -qq --no-install-recommends "${missing_optional[@]}" ||
      echo "Could not install ${missing_optional[*]}: the tests that need them are skipped" >&2
  fi
else
  if [ ${#missing_optional[@]} -gt 0 ]; then
    echo "Optional packages (the tests that need them are skipped without them):" >&2
    echo "  sudo apt-get install -y ${missing_optional[*]}" >&2
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
