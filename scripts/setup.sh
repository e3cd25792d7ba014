#!/usr/bin/env bash
# Installs everything the build and the tests need from Debian's packages, and the packages
# named as arguments (scripts/test-windows.sh names its cross tools).
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
    build-essential g++ cmake ninja-build pkg-config
    zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libgl-dev
    xvfb xauth fonts-dejavu-core
    desktop-file-utils libxml2-utils shared-mime-info man-db
    time
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
