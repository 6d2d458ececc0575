#!/bin/sh
# Runs a Windows program of the build under Wine: the Windows build's CMAKE_CROSSCOMPILING_EMULATOR, so ctest and
# the test discovery start every test program through it.
#
# The Wine prefix is the build folder's own (wine-prefix/ beside its CMakeCache.txt, found from the current folder,
# which ctest sets inside the build folder), or PALUMENO_WINEPREFIX. scripts/test-windows.sh makes it and starts
# its wineserver detached before ctest runs: a wineserver started from here would keep ctest's pipes open and
# ctest would wait for it forever.
set -eu

if [ -z "${PALUMENO_WINEPREFIX:-}" ]; then
  dir=$(pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "wine_run.sh: not inside a build folder; set PALUMENO_WINEPREFIX" >&2
    exit 2
  fi
  PALUMENO_WINEPREFIX=$dir/wine-prefix
fi
if [ ! -f "$PALUMENO_WINEPREFIX/system.reg" ]; then
  echo "wine_run.sh: no Wine prefix at $PALUMENO_WINEPREFIX; scripts/test-windows.sh makes it" >&2
  exit 2
fi

export WINEPREFIX="$PALUMENO_WINEPREFIX"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts.
export WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
