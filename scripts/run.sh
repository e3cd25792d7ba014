#!/usr/bin/env bash
# Sets up the machine, builds the two programs into build/bin/ (no test is built) and starts
# the editor. Arguments are passed to the program (a save file to open, for example).
# QUILLMARK_BUILD_DIR names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/tools.sh
need_tools cmake:cmake ninja:ninja-build g++:g++
build_dir=${QUILLMARK_BUILD_DIR:-build}
if [ -f "$build_dir/CMakeCache.txt" ]; then
    # A folder configured before keeps its generator and build type (test.sh's, or a
    # developer's Release or Debug folder).
    cmake -S . -B "$build_dir" >/dev/null
else
    echo "First build of the editor and quillmark-cli: about 3 minutes on 2 cores." >&2
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build_dir" -j2 --target quillmark quillmark-cli
exec "$build_dir/bin/quillmark" "$@"
