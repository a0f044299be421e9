#!/usr/bin/env bash
# Installs the Debian packages the editor, its tests and its tools need,
# only those that are missing. Needs root (or sudo) when something is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config
    libsdl1.2-dev libsdl-image1.2-dev libsdl-gfx1.2-dev libpng-dev
    libpugixml-dev nlohmann-json3-dev zlib1g-dev tiled
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format valgrind
    xvfb xauth xdotool imagemagick x11-utils libx11-dev python3
    dpkg-dev lintian
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
