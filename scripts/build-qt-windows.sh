#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (static, MinGW-w64) once, from Debian's own source package of the
# Qt this machine has, and prints the folder it is installed in on standard output; everything
# else it says goes to standard error. The folder is
# a cache outside the clone, named after everything that goes into the build, and is reused
# when its stamp (written last) says a build finished there; nothing of Qt enters the clone.
#   QUILLMARK_QT_CACHE   where the builds are kept (default ~/.cache/quillmark)
#   QUILLMARK_JOBS       parallel jobs (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# Standard output is for the folder alone, on fd 3.
exec 3>&1 1>&2

# qt6-base-dev-tools holds the host tools (moc, rcc, uic) the cross build runs, and
# qt6-base-dev the host's CMake files that point at them; the source is unpacked by dpkg-source.
bash scripts/setup.sh g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools dpkg-dev xz-utils \
    debian-archive-keyring
source scripts/tools.sh
need_tools cmake:cmake ninja:ninja-build dpkg-source:dpkg-dev xz:xz-utils \
    x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix

jobs=${QUILLMARK_JOBS:-2}
cache=${QUILLMARK_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmark}
# The host tools must be the very version built, so the source is the host Qt's own.
version=$(dpkg-query -W -f '${source:Version}' qt6-base-dev)
upstream=${version%%+*}

# Only what the window and its tests use: Core, Gui, Widgets, Test and the Windows and offscreen
# platform plugins. OpenGL stays on because the Windows platform plugin needs it (it is loaded
# at run time there); tablets are off because Debian's source leaves out wintab.h.
qt_flags=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF -DFEATURE_printsupport=OFF -DFEATURE_tabletevent=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_vulkan=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
    -DFEATURE_pdf=OFF -DFEATURE_textmarkdownreader=OFF
    -DFEATURE_textmarkdownwriter=OFF
)
flags_hash=$( (printf '%s\n' "$version" "${qt_flags[@]}"; cat cmake/mingw-w64.cmake
    x86_64-w64-mingw32-g++-posix --version | head -1) | sha256sum | cut -c1-12)
prefix=$cache/qt-$upstream-mingw-$flags_hash
stamp=$prefix/.quillmark-complete

if [ -f "$stamp" ] && [ -x "$prefix/bin/qt-cmake" ]; then
    echo "Qt for Windows is already built in $prefix"
    echo "$prefix" >&3
    exit 0
fi

echo "Building Qt $upstream for Windows into $prefix: the first time only, 12 to 16 minutes" \
    "on 2 cores (1,100 steps, some 2,200 s of CPU)."
started=$(date +%s)
work=$cache/work-$flags_hash
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"

# The source comes from the same Debian archives and suites the machine installs from (a Qt
# fixed by a security update is found in the security suite), through a private apt state of
# our own, so the machine's apt sources are neither read for writing nor changed. The archives'
# Release files are checked against Debian's keyring.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
suites=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' \
    'Origin: Debian' 2>/dev/null | sort -u)
if [ -z "$suites" ]; then
    suites="http://deb.debian.org/debian/ $codename
http://deb.debian.org/debian/ $codename-updates
http://deb.debian.org/debian-security/ $codename-security"
fi
while read -r uri suite; do
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $suite main"
done <<<"$suites" >"$work/apt/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/none"
    -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
    -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)" -q)
apt-get "${apt_opts[@]}" update >/dev/null
(cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only "qt6-base=$version" >/dev/null)
# Debian's patches are applied: they carry its fixes, security ones among them.
# The .dsc's own checksums were checked by apt against the signed Sources index, and the
# tarballs' against the .dsc as apt fetched them.
(cd "$work/src" && dpkg-source --no-check -x ./*.dsc qtbase >"$work/unpack.log" 2>&1) || {
    tail -20 "$work/unpack.log"
    exit 1
}

cmake -S "$work/src/qtbase" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_flags[@]}" >"$work/configure.log" 2>&1 || {
    tail -40 "$work/configure.log"
    exit 1
}
cmake --build "$work/build" -j"$jobs" >"$work/build.log" 2>&1 || {
    tail -60 "$work/build.log"
    exit 1
}
cmake --install "$work/build" >"$work/install.log" 2>&1 || {
    tail -40 "$work/install.log"
    exit 1
}
date -u +%FT%TZ >"$stamp"
rm -rf "$work"
echo "Qt for Windows took $(($(date +%s) - started)) s to build"
echo "$prefix" >&3
