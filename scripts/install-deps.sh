#!/usr/bin/env bash
# Installs the Debian 12 packages Pellwick needs to build, run and test.
# Idempotent: when everything is present it does nothing (no apt-get update).
set -euo pipefail

PACKAGES=(
    # build
    cmake ninja-build pkg-config g++ ccache python3
    # Qt 5
    qtbase5-dev libqt5sql5-sqlite libqt5serialport5-dev qtconnectivity5-dev
    qttools5-dev qttools5-dev-tools qtmultimedia5-dev libqt5networkauth5-dev qtkeychain-qt5-dev
    # the audio back-ends of Qt Multimedia: the video players' sound
    libqt5multimedia5-plugins
    # libraries
    libqcustomplot-dev libquazip5-dev zlib1g-dev libssl-dev libprotobuf-dev protobuf-compiler
    tiny-dnn libcereal-dev rapidjson-dev libstb-dev libgemmlowp-dev libfftw3-dev
    libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
    # tests
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
    # the Debian package (scripts/make-deb.sh): its dependencies from the binaries
    # (dpkg-shlibdeps), the desktop entry's check, Debian's checks of the package (lintian)
    dpkg-dev desktop-file-utils lintian
    # icons: the driver icons' sources (scripts/make_driver_icons.py) and country flags by ISO code
    # (both public domain)
    tango-icon-theme famfamfam-flag-png
)

# --fuzz: also the compiler of the fuzz programs (./fuzz.sh); the ordinary build does not need it.
if [ "${1:-}" = "--fuzz" ]; then
    PACKAGES+=(clang)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
