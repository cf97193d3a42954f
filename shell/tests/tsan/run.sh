#!/usr/bin/env bash
# Configures, builds and runs the sync loop's test under ThreadSanitizer. Usage: run.sh BUILD_DIR
set -euo pipefail
src=$(cd "$(dirname "$0")" && pwd)
bin=$1
cmake -S "$src" -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$bin" --target sync_loop_tsan -j 4 >/dev/null
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$bin/sync_loop_tsan" --gtest_repeat=3
