#!/usr/bin/env bash
# Shows that the suite passes every time, not just once: clones HEAD into a fresh temporary folder and runs the
# whole scripts/test.sh there several times in a row, first pinned to two cores (taskset -c 0,1), then with every
# core busy beside it (a parallel build of the same sources, at normal priority, made again and again). Prints the
# Linux and Wine counts of each round, and ends with status 1 when any round failed.
#
#   scripts/test-stability.sh [rounds]        (5 rounds of each kind unless told; each takes 8-10 minutes or more)
#
# The clone stays for a look at the logs (test-stability-*.log in it) unless every round passed. The first round
# builds everything in the clone; the Windows libraries come from their cache (scripts/build-windows-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
cores=$(nproc)

work=$(mktemp -d "${TMPDIR:-/tmp}/palumeno-stability-XXXXXX")
git clone --quiet --no-hardlinks . "$work/clone"
clone=$work/clone
echo "test-stability: HEAD $(git rev-parse --short HEAD) cloned into $clone; $rounds rounds of each kind"

load=
stop_load() {
  if [ -n "$load" ]; then
    kill -- -"$load" 2>/dev/null || true
    wait "$load" 2>/dev/null || true
    load=
  fi
}
trap stop_load EXIT

# A build of the clone's own sources in a folder of its own, started again as soon as it is done, on every core.
start_load() {
  cmake -S "$clone" -B "$work/load" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPALUMENO_SANITIZE=OFF \
    -DPALUMENO_TESTS=OFF -DPALUMENO_BENCH=OFF >"$work/load.log" 2>&1
  setsid bash -c "while :; do cmake --build '$work/load' --clean-first -j $cores >>'$work/load.log' 2>&1; done" &
  load=$!
}

# "100% tests passed, 0 tests failed out of 289" -> "289 tests, 0 failed"; the Linux suite's line comes first.
counts() {
  { grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" || true; } |
    sed -E 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2 tests, \1 failed/' |
    sed -n "${2}p" || true
}

failed_rounds=0
summary=()
for kind in pinned busy; do
  for round in $(seq 1 "$rounds"); do
    log=$clone/test-stability-$kind-$round.log
    if [ "$kind" = pinned ]; then
      runner=(taskset -c 0,1)
    else
      start_load
      runner=()
    fi
    start=$SECONDS
    status=0
    "${runner[@]}" "$clone/scripts/test.sh" >"$log" 2>&1 || status=$?
    stop_load
    linux=$(counts "$log" 1)
    wine=$(counts "$log" 2)
    line="$kind round $round: status $status, Linux ${linux:-did not run}, Wine ${wine:-did not run}, $((SECONDS - start)) s"
    [ "$status" -eq 0 ] || failed_rounds=$((failed_rounds + 1))
    if [ "$status" -ne 0 ]; then
      line+=" ($(grep -cE '^\s*[0-9]+ - ' "$log" || true) failed tests listed in $log)"
    fi
    echo "test-stability: $line"
    summary+=("$line")
  done
done

echo "test-stability: $failed_rounds of $((2 * rounds)) rounds failed"
printf '  %s\n' "${summary[@]}"
if [ "$failed_rounds" -eq 0 ]; then
  rm -rf "$work"
  exit 0
fi
echo "test-stability: the clone and its logs stay in $clone"
exit 1
