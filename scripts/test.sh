#!/usr/bin/env bash
# Sets up the machine, builds what the tests need and runs every test through CTest, then the
# window, quillmark-cli and their tests built for Windows, under Wine (scripts/test-windows.sh,
# which builds Qt for Windows the first time; QUILLMARK_WINDOWS=0 leaves them out). Extra arguments go to the CMake configure step (for
# example -DQUILLMARK_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/tools.sh
need_tools cmake:cmake ctest:cmake ninja:ninja-build g++:g++
build_dir=${QUILLMARK_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
    echo "First run: about 25 to 35 minutes on 2 cores, nearly all of it building the programs, the" \
        "tests, a ThreadSanitizer build of the threaded ones, Qt for Windows (12 to 16 minutes," \
        "once per machine) and the Windows build."
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_BUILD_TESTS=ON \
    -DQUILLMARK_WERROR=ON "$@"
cmake --build "$build_dir" -j2
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j2

# The tests of the work spread over threads (saves, comparison, search, survey), once more
# under ThreadSanitizer. Some kernels lay out memory in a way this compiler's ThreadSanitizer
# cannot run with; a probe program finds out first, so such a machine says so instead of
# failing every test.
tsan_dir=${QUILLMARK_TSAN_DIR:-build-tsan}
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf '#include <thread>\nint main() { int x = 0; std::thread t([&] { x = 1; }); t.join(); return x - 1; }\n' \
    >"$probe_dir/probe.cpp"
if g++ -fsanitize=thread -pthread "$probe_dir/probe.cpp" -o "$probe_dir/probe" 2>/dev/null &&
    "$probe_dir/probe" >/dev/null 2>&1; then
    cmake -S . -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMARK_BUILD_GUI=OFF \
        -DQUILLMARK_BUILD_TESTS=ON -DQUILLMARK_TSAN=ON
    cmake --build "$tsan_dir" -j2 --target model_tests
    "$tsan_dir/bin/model_tests" --gtest_filter='OrderedWork.*:ParallelSaves.*:SaveDiff.*:TreeSearch.*:ByteBudget.*:SurveyOrder.*'
else
    echo "ThreadSanitizer cannot run on this machine; its run of the threaded tests is skipped."
fi

if [ "${QUILLMARK_WINDOWS:-1}" != 0 ]; then
    bash scripts/test-windows.sh
fi
