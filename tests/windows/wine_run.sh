#!/bin/sh
# Runs a Windows program of the build under Wine: the Windows build's CMAKE_CROSSCOMPILING_EMULATOR, so ctest and
# the test discovery start every test program through it.
#
# The Wine prefix is the build folder's own (wine-prefix/ beside its CMakeCache.txt, found from the current folder,
# which ctest sets inside the build folder), or PALUMENO_WINEPREFIX. scripts/test-windows.sh makes it and starts
# its wineserver detached before ctest runs: a wineserver started from here would keep ctest's pipes open and
# ctest would wait for it forever.
#
# Wine sometimes refuses to start a program at all. Debian's Wine has no preloader, so now and then the address
# space of the new process already holds something where Wine must put the shared user data; it then ends in a few
# milliseconds with status 1, before the program's first instruction. A missing program or DLL ends it with status
# 53. Either way Wine says why in a line of its own that starts with "wine: ", and the program has written nothing.
# A file that is not (or not yet, while the build still writes it) a program is handed to the shell, which says
# "Application could not be started" and ends with status 1. Such a start is tried again a few times, a moment
# apart; one that never happens is reported as that, not as the program's failure.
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
# Quiet, except for the reason Wine gives when it cannot map the shared user data.
export WINEDEBUG=-all,err+virtual
# No Mono or Gecko installer prompts.
export WINEDLLOVERRIDES="mscoree,mshtml="

attempts=${PALUMENO_WINE_START_ATTEMPTS:-4}
# What the program writes still flows on at once; a copy of it tells whether it ever started.
seen=$(mktemp -d "${TMPDIR:-/tmp}/palumeno-wine-run-XXXXXX")
trap 'rm -rf "$seen"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
mkfifo "$seen/out.pipe" "$seen/err.pipe"

# Wine refused the start: its loader's reason, and nothing from the program; or the shell's refusal, first thing.
loader_said='^\(err:[^ ]* \)\{0,1\}wine: '
shell_said='^Application could not be started'
refused() {
  [ "$1" -ne 0 ] || return 1
  if [ -s "$seen/out" ]; then
    head -n 1 "$seen/out" | grep -q "$shell_said"
  else
    grep -q "$loader_said" "$seen/err"
  fi
}

attempt=1
while :; do
  tee "$seen/out" <"$seen/out.pipe" &
  out_copy=$!
  tee "$seen/err" <"$seen/err.pipe" >&2 &
  err_copy=$!
  status=0
  wine "$@" >"$seen/out.pipe" 2>"$seen/err.pipe" || status=$?
  wait "$out_copy" "$err_copy" || true
  refused "$status" || exit "$status"
  reason=$({ grep "$loader_said" "$seen/err" || true; grep -A 1 "$shell_said" "$seen/out" || true; } | tr '\n' ' ' | sed 's/ *$//')
  if [ "$attempt" -ge "$attempts" ]; then
    echo "wine_run.sh: Wine could not start $1 in $attempts attempts (status $status: $reason)" >&2
    exit "$status"
  fi
  echo "wine_run.sh: Wine did not start $1 (status $status: $reason); trying again" >&2
  attempt=$((attempt + 1))
  sleep 1
done
