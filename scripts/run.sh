#!/usr/bin/env bash
# Sets up the machine, builds the programs into build/bin/ and starts the editor.
# Arguments are passed to the program (a save file to open, for example).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2
if [ -x build/bin/quillmark ]; then
    exec build/bin/quillmark "$@"
fi
exec build/bin/quillmark-cli "$@"
