#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, or says exactly what to install.
# Usage: scripts/deps.sh [--web] [extra-package ...]
#   --web: also what the WebAssembly build (preset `web`) and its tests in node need.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core
          xvfb xauth xdotool imagemagick clang-tidy dpkg-dev
          lintian appstream desktop-file-utils
          weston libdecor-0-plugin-1-cairo)
if [ "${1:-}" = "--web" ]; then
  shift
  packages+=(clang-16 lld-16 llvm-16 wasi-libc libc++-16-dev-wasm32 libc++abi-16-dev-wasm32
             libclang-rt-16-dev-wasm32 nodejs python3-fonttools binaryen)
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
