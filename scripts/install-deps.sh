#!/usr/bin/env bash
# Installs what the native build, the Windows cross build, the Wine end-to-end
# tests, the fuzzers and the PGN checks need. Idempotent and quiet when all is
# present; uses sudo only when not root.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  cmake make g++ googletest libgtest-dev libgmock-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32 xvfb xdotool imagemagick
  clang libclang-rt-14-dev
  pgn-extract
  time python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  # wine32 is an i386 package: ask for it with its architecture.
  name="$p"
  [ "$p" = wine32 ] && name="wine32:i386"
  if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$name")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
