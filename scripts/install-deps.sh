#!/usr/bin/env bash
# Installs every Debian package the program, its tests and its benchmarks need.
# Idempotent: runs apt-get only when something is missing.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build ccache g++ pkg-config lld
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql
  qt6-charts-dev qt6-multimedia-dev qt6-image-formats-plugins libgl-dev libqt6opengl6-dev libxkbcommon-dev libvulkan-dev
  # Qt's own dialogs, menus and buttons in German
  qt6-translations-l10n
  # storage and formats
  libsqlcipher-dev libpq-dev libzip-dev zipcmp zipmerge ziptool libxlsxwriter-dev libfreexl-dev
  # password hashing (libcrypto) and the test server's TLS certificate (openssl)
  libssl-dev openssl
  # multi-page TIFF files of scanned documents
  libtiff-dev
  # desktop services
  libhunspell-dev hunspell-de-de libsane-dev sane-utils qtkeychain-qt6-dev xdg-utils
  # fonts and icons
  fonts-liberation2 fonts-crosextra-carlito breeze-icon-theme libqt6svg6
  # database servers for the server tests
  postgresql mariadb-server
  # PDF checks of the word-processor tests (pdfinfo, pdftotext, pdffonts)
  poppler-utils
  # file systems of sticks and shares for the writer tests
  exfat-fuse exfatprogs bindfs
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
