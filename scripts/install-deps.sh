#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Quick when everything is there already: apt-get runs only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n
  qt6-httpserver-dev qt6-websockets-dev
  libsqlitecpp-dev libsqlite3-dev libfreexl-dev libzip-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format
  python3 python3-xlrd poppler-utils opencc libreoffice-calc-nogui libreoffice-writer-nogui
  fonts-noto-cjk
  xvfb openbox xdotool x11-utils imagemagick
  dpkg-dev file lintian desktop-file-utils appstream
)
if [ "${1:-}" = "--gui" ]; then
  packages+=(xvfb xauth)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
