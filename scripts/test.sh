#!/usr/bin/env bash
# Installs what the build and the tests need, builds the debug preset (with the sanitizers) and runs every
# test: unit, browser (headless, no display needed) and desktop (each starts its own X server). Then the Windows
# build's tests under Wine on a virtual display (scripts/test-windows.sh). The Windows build itself
# (scripts/build-windows.sh) is made while the Linux suite runs, at the lowest priority: that suite mostly waits on
# its engines, and its timings stay its own.
# Extra arguments go to the Linux suite's ctest, for example: scripts/test.sh -L desktop
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset debug
cmake --build --preset debug

mkdir -p build
windows_log=build/windows-build.log
# A session of its own, so that whatever ends this script ends the whole build with it.
setsid nice -n 19 scripts/build-windows.sh > "$windows_log" 2>&1 &
windows_build=$!
trap 'kill -- -$windows_build 2>/dev/null || true' EXIT

linux_status=0
ctest --preset debug "$@" || linux_status=$?
windows_status=0
wait "$windows_build" || windows_status=$?
trap - EXIT
if [ "$windows_status" -ne 0 ]; then
  echo "test.sh: the Windows build failed; the end of its log ($windows_log):" >&2
  tail -n 60 "$windows_log" >&2
  exit "$windows_status"
fi
echo "test.sh: the Windows build is made (its log: $windows_log)"
[ "$linux_status" -eq 0 ] || exit "$linux_status"
xvfb-run -a scripts/test-windows.sh
