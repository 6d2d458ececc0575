#!/usr/bin/env bash
# Builds the Windows program and its tests (preset "windows", build/windows): the static libraries first
# (scripts/build-windows-deps.sh, cached after the first run), the WebView2 SDK (scripts/fetch-webview2-sdk.sh,
# from the NuGet registry, cached), then the build itself. Run its tests with: xvfb-run -a scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# The folders are the scripts' last lines of output.
PALUMENO_WINDOWS_DEPS=$(scripts/build-windows-deps.sh | tail -n 1)
PALUMENO_WEBVIEW2_SDK=$(scripts/fetch-webview2-sdk.sh | tail -n 1)
export PALUMENO_WINDOWS_DEPS PALUMENO_WEBVIEW2_SDK
cmake --preset windows
cmake --build --preset windows
