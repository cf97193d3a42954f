#!/usr/bin/env bash
# Configures, builds and runs one ThreadSanitizer test program (the bus test unless named).
# Usage: run.sh BUILD_DIR [PROGRAM]
set -euo pipefail
src=$(cd "$(dirname "$0")" && pwd)
bin=$1
prog=${2:-events_bus_tsan}
cmake -S "$src" -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$bin" --target "$prog" -j 4 >/dev/null
# halt_on_error makes any report fail the run, not only the exit code at the end.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$bin/$prog" --gtest_repeat=3
