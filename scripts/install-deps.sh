#!/usr/bin/env bash
# Installs every Debian package the builds and tests need; skips what is present.
set -euo pipefail
pkgs=(cmake g++ make git mingw-w64 g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64
      wine64 xvfb xdotool imagemagick googletest libgtest-dev libbenchmark-dev
      zlib1g-dev libbz2-dev liblzma-dev osslsigncode file clang libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
