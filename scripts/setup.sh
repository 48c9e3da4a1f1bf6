#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Idempotent: when everything is present it returns at once without touching apt.
set -euo pipefail

PACKAGES=(
  # the French time names the program installs at start-up (fr_FR.UTF-8, made below)
  locales
  # toolchain
  build-essential cmake ninja-build pkg-config python3 gettext ccache
  # libraries the program links or loads
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libgtk-3-dev ckeditor
  libsqlite3-dev libssl-dev libtinyxml-dev nlohmann-json3-dev
  libpq-dev libpq5 liblua5.3-dev libcurl4-openssl-dev libpcre2-dev
  libpng-dev libjpeg-dev libgif-dev libtiff-dev libzip-dev zlib1g-dev
  # the desktop session's manager (XSMP)
  libsm-dev
  gsoap libgsoap-dev
  # tests and benchmarks (djpeg: the JPEG decoding the reader's benchmark is compared with)
  libgtest-dev libgmock-dev libbenchmark-dev libjpeg-turbo-progs
  # stock Lua, which the interpreter's tests answer against
  lua5.3
  postgresql xvfb xauth
  # a private session bus for the logout's cases over D-Bus
  dbus-daemon
  # a window manager for the tests of what only one shows (decorations, placement)
  openbox
  libmcrypt-dev zip unzip openssl
  # other tools' zips (data descriptors, no times) for the restore's tests
  libarchive-tools p7zip-full
  # the bridges' tools and their tests (HTML to PDF, DICOM, scanning), libxlsxwriter for a benchmark
  wkhtmltopdf dcmtk libdcmtk-dev libsane-dev poppler-utils libxlsxwriter-dev
  # the Java bridge: JNI headers, javac and the runtime its helper loads
  default-jdk-headless
)

# One query for all: a start on a ready machine should not wait for one per package.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The calendar's month and day names: the program takes LC_TIME from fr_FR.UTF-8 when the
# machine has it (dates are typed and shown day first without it too).
if ! locale -a 2>/dev/null | grep -qix 'fr_FR\.utf-\?8'; then
  echo "Generating the locale fr_FR.UTF-8"
  $SUDO sed -i -E 's/^# *(fr_FR\.UTF-8 UTF-8)/\1/' /etc/locale.gen
  grep -qx 'fr_FR.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
