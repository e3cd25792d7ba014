#!/usr/bin/env bash
# Sets up the machine, builds what the tests need and runs every test through CTest.
# Extra arguments go to the CMake configure step (for example -DQUILLMARK_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build_dir=${QUILLMARK_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_BUILD_TESTS=ON \
    -DQUILLMARK_WERROR=ON "$@"
cmake --build "$build_dir" -j2
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j2
