#!/usr/bin/env bash
# A short fuzz check that CI can afford: builds the fuzz preset (clang), runs every target over its seeds in
# fuzz/corpus/, then lets each fuzz on for a while. New inputs go to a temp folder, never into the repository.
# FUZZ_SECONDS sets the while (default 20). --build-only builds the targets and runs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-20}"
targets=(readers_fuzz bridge_fuzz assets_fuzz devtools_fuzz profile_fuzz downloads_fuzz engine_reports_fuzz
  message_intake_fuzz)

nice -n 10 cmake --preset fuzz >/dev/null
# Only the targets: the program itself is not fuzzed.
nice -n 10 cmake --build build/fuzz --target "${targets[@]}"
[ "${1:-}" != --build-only ] || exit 0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# What the targets write (unpacked archives, profile files) goes under here too.
export TMPDIR="$work"
# A crashing input is kept where CI can pick it up.
artifacts="build/fuzz/artifacts"
mkdir -p "$artifacts"

for target in "${targets[@]}"; do
  binary="build/fuzz/fuzz/$target"
  seeds="fuzz/corpus/$target"
  echo "== $target: seeds"
  # Each seed once, as a plain run (no fuzzing).
  nice -n 10 "$binary" -rss_limit_mb=4096 -timeout=10 -artifact_prefix="$artifacts/$target-" "$seeds"/*
  echo "== $target: ${seconds} s of fuzzing"
  mkdir -p "$work/$target"
  nice -n 10 "$binary" -rss_limit_mb=4096 -timeout=10 -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "$work/$target" "$seeds"
done
echo "fuzz smoke: all targets clean"
