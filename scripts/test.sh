#!/usr/bin/env bash
# Installs what the build and the tests need, builds the debug preset (with the sanitizers) and runs every
# test: unit, browser (headless, no display needed) and desktop (each starts its own X server).
# Extra arguments go to ctest, for example: scripts/test.sh -L desktop
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset debug
cmake --build --preset debug
ctest --preset debug "$@"
