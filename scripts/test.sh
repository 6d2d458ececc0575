#!/usr/bin/env bash
# Installs what the build and the tests need, builds the debug preset (with the sanitizers) and runs every
# test: unit, browser (headless, no display needed) and desktop (each starts its own X server). Then the Windows
# build: its libraries (scripts/build-windows-deps.sh, cached after the first run), the WebView2 SDK
# (scripts/fetch-webview2-sdk.sh, from the NuGet registry, cached), the windows preset, and its tests under Wine on
# a virtual display (scripts/test-windows.sh).
# Extra arguments go to the Linux suite's ctest, for example: scripts/test.sh -L desktop
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset debug
cmake --build --preset debug
ctest --preset debug "$@"

# The folders are the scripts' last lines of output.
PALUMENO_WINDOWS_DEPS=$(scripts/build-windows-deps.sh | tail -n 1)
PALUMENO_WEBVIEW2_SDK=$(scripts/fetch-webview2-sdk.sh | tail -n 1)
export PALUMENO_WINDOWS_DEPS PALUMENO_WEBVIEW2_SDK
cmake --preset windows
cmake --build --preset windows
xvfb-run -a scripts/test-windows.sh
