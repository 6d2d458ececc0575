#!/usr/bin/env bash
# Installs what the program needs, builds the release preset and starts the program.
# With no display (a server, a container), it starts a virtual one, saves a screenshot of the window to
# build/screenshot.png once the splash is gone, and keeps the program running until Ctrl+C.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target palumeno
program="$root/build/release/host/src/lib/palumeno"

if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  trap - EXIT INT TERM
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo; echo "Stopping."; exit 130' INT TERM

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not report its display" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
echo "Started a virtual display $DISPLAY (1920x1080)."

"$program" &
program_pid=$!

window=""
for _ in $(seq 600); do
  kill -0 "$program_pid" 2>/dev/null || { wait "$program_pid" && status=0 || status=$?; echo "The program ended (status $status) before its window appeared." >&2; exit 1; }
  window=$(xdotool search --onlyvisible --class '^palumeno$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "The program's window did not appear within 60 s." >&2; exit 1; }

# The splash covers the page for 1.5 s and has faded out by 2.2 s.
sleep 3
mkdir -p "$root/build"
import -window "$window" "$root/build/screenshot.png"
echo "Screenshot of the window: $root/build/screenshot.png"
echo "Palumeno is running on $DISPLAY; press Ctrl+C to stop it."

status=0
wait "$program_pid" || status=$?
program_pid=""
echo "The program ended with status $status."
exit "$status"
