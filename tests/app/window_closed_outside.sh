#!/usr/bin/env bash
# Another program destroying the game's window (as `xdotool windowclose` does) must end the run
# the normal way: status 0, the warning, and the trace's quit line. Run under a window manager,
# where SDL's teardown of a lost window used to wait for ever for the server's unmap notice.
# Skipped (77) where the X server, the window manager or xdotool is not installed.
set -u
game=$1
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The hang depended on what SDL's teardown found on its stack, so it came only in some runs
# (nearly always when closed 1 s after the window appeared): the window is closed at two times.
fail=0
for delay in 1 3; do
  run="$work/run$delay"
  mkdir -p "$run"
  timeout -k 5 60 "$game" --frames 100000 --seed 3 --profile "$run/profile" \
    --trace "$run/trace.jsonl" >"$run/game.log" 2>&1 &
  game_pid=$!
  window=""
  for _ in $(seq 1 300); do
    window=$(xdotool search --name '^Crowdkeep$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || break  # it ended without a window
    sleep 0.1
  done
  if [ -z "$window" ]; then
    # As the GL tests do, a machine that cannot make a GL context skips rather than fails.
    if grep -q "no window: no OpenGL" "$run/game.log"; then
      echo "skipped: no GL context here"; cat "$run/game.log"; exit 77
    fi
    echo "the game's window never appeared:"; cat "$run/game.log"; exit 1
  fi
  sleep "$delay"
  xdotool windowclose "$window"
  for _ in $(seq 1 200); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$game_pid" 2>/dev/null; then
    echo "closed after ${delay} s: the game hung after its window was closed"
    kill -9 "$game_pid"
    cat "$run/game.log"
    exit 1
  fi
  wait "$game_pid"
  status=$?
  bad=0
  [ "$status" -eq 0 ] || { echo "closed after ${delay} s: status $status, expected 0"; bad=1; }
  grep -q "it was closed from outside the game; quitting" "$run/game.log" ||
    { echo "closed after ${delay} s: no warning that the window was closed from outside"; bad=1; }
  tail -1 "$run/trace.jsonl" | grep -q '"ev":"quit"' ||
    { echo "closed after ${delay} s: the trace does not end with quit"; bad=1; }
  [ "$bad" -eq 0 ] || { echo "--- game output:"; cat "$run/game.log"; fail=1; }
done
exit "$fail"
