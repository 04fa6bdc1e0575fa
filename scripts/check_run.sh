#!/usr/bin/env bash
# Proves the run command on this checkout: scripts/run.sh builds and starts the program
# offscreen in a fresh working folder, which must stay up and hold ico/, manual_img/ and data/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
home="$tmp/home"
log="$tmp/run.log"
pid=""
finish() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
    kill -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap finish EXIT

# Its own process group, so that ending it also ends a build still running.
KIVARO_HOME="$home" QT_QPA_PLATFORM=offscreen setsid bash "$here/scripts/run.sh" >"$log" 2>&1 &
pid=$!

# run.sh ends in exec, so the process becomes the program once the build is done.
started=""
for _ in $(seq 1 3600); do
  if ! kill -0 "$pid" 2>/dev/null; then
    cat "$log"; echo "run command ended before the program started"; exit 1
  fi
  if [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" == "$here/build-run/src/kivaro" ]]; then
    started=1; break
  fi
  sleep 0.5
done
[[ -n "$started" ]] || { cat "$log"; echo "run command did not start build-run/src/kivaro"; exit 1; }

sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
  cat "$log"; echo "the program ended within 3 s of its start"; exit 1
fi
for d in ico manual_img data; do
  [[ -d "$home/$d" ]] || { cat "$log"; echo "working folder lacks $d/"; exit 1; }
done
[[ -n "$(ls -A "$home/ico")" && -n "$(ls -A "$home/manual_img")" ]] ||
  { echo "working folder's ico/ or manual_img/ is empty"; exit 1; }
echo "run command: program up, working folder laid out"
