#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the host's sources, each finding an error. Uses the debug
# build's compilation database; configures it, and builds only the headers the sources include from the build
# tree, when they are not there yet.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/debug
[ -f "$build/compile_commands.json" ] || cmake --preset debug >/dev/null
# The page scripts' headers are written by build steps, not by the configuration.
mapfile -t generated < <(ninja -C "$build" -t targets all | grep -oE '^host/[^:]*/generated/embedded/[^:]*\.hpp')
# Built only when one is missing: CI lints beside the tests, which must not see the build folder change.
for header in "${generated[@]}"; do
  [ -f "$build/$header" ] && continue
  cmake --build --preset debug --target "${generated[@]}" >/dev/null
  break
done
run-clang-tidy -p "$build" -j "$(nproc)" -quiet "^$PWD/host/.*\.cpp$"
