#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Idempotent: when everything is present it returns at once without touching apt.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config python3 gettext
  # libraries the program links or loads
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libgtk-3-dev ckeditor
  libsqlite3-dev libssl-dev libtinyxml-dev nlohmann-json3-dev
  libpq-dev libpq5 liblua5.3-dev libcurl4-openssl-dev libpcre2-dev
  gsoap libgsoap-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql xvfb xauth
  # a window manager for the tests of what only one shows (decorations, placement)
  openbox
  libmcrypt-dev zip unzip openssl
  # the bridges' tools and their tests (HTML to PDF, DICOM, scanning), libxlsxwriter for a benchmark
  wkhtmltopdf dcmtk libdcmtk-dev libsane-dev poppler-utils libxlsxwriter-dev
  # the Java bridge: JNI headers, javac and the runtime its helper loads
  default-jdk-headless
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
