#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: unit_tests.exe (the OS-free unit tests) and windows_tests.exe (the
# Windows layer), each test through tests/windows/wine_run.sh as ctest starts it. Build first:
#
#   scripts/build-windows.sh
#   xvfb-run -a scripts/test-windows.sh [ctest arguments]     (windows need an X display, even unseen ones)
#
# The Wine prefix is the build folder's own (build/windows/wine-prefix), made on the first run. Wine 8 has no
# bcryptprimitives.dll (ProcessPrng): the build's test-only stand-in is copied into the prefix's system32.
# PALUMENO_WINDOWS_BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${PALUMENO_WINDOWS_BUILD:-build/windows}
build=$(cd "$build" && pwd)
[ -f "$build/CMakeCache.txt" ] || { echo "test-windows: no Windows build in $build" >&2; exit 2; }
stand_in=$build/tests/windows/bcryptprimitives.dll
[ -f "$stand_in" ] || { echo "test-windows: $stand_in is missing: build the windows preset first" >&2; exit 2; }

export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's servers are started with no descriptor of ours: one that inherited ctest's pipes would keep them open
# after its test has ended, and ctest would wait for it forever.
quiet() { "$@" </dev/null >/dev/null 2>&1; }

# A prefix that a run before ours left unfinished is made anew.
if [ ! -f "$WINEPREFIX/.palumeno-ready" ]; then
  echo "test-windows: making the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  quiet wine wineboot --init
  quiet wineserver -w
  touch "$WINEPREFIX/.palumeno-ready"
fi
cp "$stand_in" "$WINEPREFIX/drive_c/windows/system32/bcryptprimitives.dll"

trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
quiet wineserver -p || true  # already running: fine
quiet wine cmd /c exit 0

if [ "$build" = "$PWD/build/windows" ]; then
  ctest --preset windows "$@"
else
  ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 120 -j 3 "$@"
fi
