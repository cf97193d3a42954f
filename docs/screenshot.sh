#!/usr/bin/env bash
# Regenerates docs/reader.png, the README's picture of the reader, from the real program of a
# preset (default: release is not drivable, so debug; bench works too) under an X server.
# Usage: docs/screenshot.sh [preset]
set -euo pipefail
cd "$(dirname "$0")/.."
export OSTRANE_E2E_PRESET=${1:-debug}
exec xvfb-run -a -s "-screen 0 1920x1080x24" node docs/screenshot.mjs
