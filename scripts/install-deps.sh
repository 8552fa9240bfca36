#!/usr/bin/env bash
# usage: scripts/install-deps.sh
#
# Installs the Debian packages that building and testing VEXO needs.
set -euo pipefail
source "$(dirname "$0")/lib/arguments.sh"
takes_no_words "$@"
packages=(
  build-essential cmake ninja-build pkg-config git lld
  qt6-base-dev qt6-qpa-plugins libqt6printsupport6 libqt6test6
  libsqlite3-dev sqlite3 libpq-dev postgresql zlib1g-dev libjpeg-dev libfreetype-dev libfontconfig-dev
  libwmf-dev fonts-urw-base35 libpng-dev libhpdf-dev
  libgtest-dev libgmock-dev googletest
  fonts-liberation2 fontconfig
  qpdf poppler-utils
  xvfb xauth xdotool openbox
  libcurl4-openssl-dev python3-aiosmtpd openssl
  cups
  clang libclang-rt-14-dev llvm-14
)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
