#!/usr/bin/env bash
# Installs the Debian 12 packages that building (and, with --test, testing) Kivaro needs,
# only those that are missing.
set -euo pipefail

build_pkgs=(build-essential cmake ninja-build pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev qt5-image-formats-plugins
  liblz4-dev libxlsxwriter-dev libquazip5-dev libicu-dev libcups2-dev libopencv-dev
  fonts-noto-cjk fonts-arphic-ukai fonts-arphic-uming)
test_pkgs=(libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils
  python3-openpyxl xvfb xauth locales locales-all faketime tzdata
  g++-mingw-w64-x86-64-posix)

want=("${build_pkgs[@]}")
if [[ "${1:-}" == "--test" ]]; then
  want+=("${test_pkgs[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The amount tests also run under a comma-decimal locale.
if [[ "${1:-}" == "--test" ]] && ! locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; then
  if [[ $(id -u) -ne 0 ]]; then sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8; else localedef -i de_DE -f UTF-8 de_DE.UTF-8; fi
fi
