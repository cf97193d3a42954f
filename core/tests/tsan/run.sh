#!/usr/bin/env bash
# Configures, builds and runs the ThreadSanitizer build of the bus test. Usage: run.sh BUILD_DIR
set -euo pipefail
src=$(cd "$(dirname "$0")" && pwd)
bin=$1
cmake -S "$src" -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$bin" -j 2 >/dev/null
# halt_on_error makes any report fail the run, not only the exit code at the end.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$bin/events_bus_tsan" --gtest_repeat=3
