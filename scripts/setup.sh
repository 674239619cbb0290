#!/usr/bin/env bash
# Installs what the build needs on Debian 12, fetches the pinned third-party
# sources and builds the project into build/. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
[[ "$(id -u)" == 0 ]] || SUDO="sudo"

# dbus-x11 must stay out: with it a keychain call without a session bus opens
# an invisible password prompt and hangs.
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config ca-certificates
  qt6-base-dev qt6-svg-dev qt6-declarative-dev qcoro-qt6-dev qtkeychain-qt6-dev
  qt6-base-private-dev libssl-dev libicu-dev zlib1g-dev libbenchmark-dev nodejs npm
  dbus gnome-keyring xvfb xauth fonts-dejavu-core fonts-noto-color-emoji
  # the build writes a table with python3; the article reader is compared with html5lib's
  python3 python3-html5lib
  # Fonts that shape the scripts an article may be written in (DejaVu shapes
  # Latin, Greek, Cyrillic, Hebrew and Arabic), each of its script alone so
  # that DejaVu stays the font of everything else.
  fonts-lohit-deva fonts-lohit-beng-bengali fonts-lohit-guru fonts-lohit-gujr fonts-lohit-orya
  fonts-lohit-taml fonts-lohit-telu fonts-lohit-knda fonts-lohit-mlym fonts-lklug-sinhala
  fonts-khmeros fonts-sil-padauk fonts-tibetan-machine
)
pkgs=()
for p in "${PACKAGES[@]}"; do
  # node and npm may come from outside Debian on some machines; any working npm will do.
  if [[ "$p" == nodejs || "$p" == npm ]] && command -v npm >/dev/null 2>&1; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || pkgs+=("$p")
done
if (( ${#pkgs[@]} )); then
  echo "Installing: ${pkgs[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${pkgs[@]}"
fi

bash scripts/fetch-sqlcipher.sh .deps/sqlcipher
bash scripts/fetch-material-icons.sh .deps/material-icons
bash scripts/fetch-html-entities.sh .deps/html-entities

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
# Paths relative to the checkout, so that a fresh clone in another folder
# (as CI makes) still hits the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
