#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
# With PALUMENO_SERVICE_HOST unset: starts the sample service (examples/sample-service) on 127.0.0.1, port
# PALUMENO_SAMPLE_PORT or 8443, until this script ends, and builds the "sample" preset, which trusts it.
# With PALUMENO_SERVICE_HOST=<host>: builds the release preset for that host, no sample.
# With no display (a server, a container), it starts a virtual one, saves a screenshot of the window to
# build/screenshot.png once the splash is gone, and keeps the program running until Ctrl+C.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh

work=$(mktemp -d)
service_pid=""
xvfb_pid=""
program_pid=""
stop() {
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
cleanup() {
  trap - EXIT INT TERM
  stop "$program_pid"
  stop "$xvfb_pid"
  stop "$service_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo; echo "Stopping."; exit 130' INT TERM

if [ -n "${PALUMENO_SERVICE_HOST:-}" ]; then
  cmake --preset release -DPALUMENO_SERVICE_HOST="$PALUMENO_SERVICE_HOST"
  cmake --build --preset release --target palumeno
  program="$root/build/release/host/app/palumeno"
else
  port=${PALUMENO_SAMPLE_PORT:-8443}
  [[ $port =~ ^[0-9]+$ ]] || { echo "PALUMENO_SAMPLE_PORT is not a port number: $port" >&2; exit 1; }
  # The interpreter itself, not a wrapper that might outlive a stop signal.
  python=$(python3 -c 'import sys; print(sys.executable)')
  service=("$python" "$root/examples/sample-service/server.py" --port "$port")
  # The service makes its certificates and update key on its first run and names the settings that trust them.
  settings=()
  while IFS= read -r line; do
    case "$line" in
      PALUMENO_SERVICE_HOST=* | PALUMENO_SAMPLE_TRUST_SPKI=* | PALUMENO_SAMPLE_TRUST_CA=* | PALUMENO_UPDATER_PUBKEY=*)
        settings+=("-D$line") ;;
      *) echo "Unexpected setting from the sample service: $line" >&2; exit 1 ;;
    esac
  done < <("${service[@]}" --setup)
  ((${#settings[@]} == 4)) || { echo "The sample service did not name its settings." >&2; exit 1; }

  "${service[@]}" >"$work/service.log" 2>&1 &
  service_pid=$!
  for _ in $(seq 100); do
    grep -qx 'Listening.' "$work/service.log" && break
    kill -0 "$service_pid" 2>/dev/null || { cat "$work/service.log" >&2; echo "The sample service did not start." >&2; exit 1; }
    sleep 0.1
  done
  grep -qx 'Listening.' "$work/service.log" || { echo "The sample service did not start within 10 s." >&2; exit 1; }
  echo "Sample service: https://127.0.0.1:$port/app"

  cmake --preset sample "${settings[@]}"
  cmake --build --preset sample --target palumeno
  program="$root/build/sample/host/app/palumeno"
fi

if [ -n "${DISPLAY:-}" ]; then
  # Not exec: the sample service stops when the program ends.
  status=0
  "$program" || status=$?
  exit "$status"
fi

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
