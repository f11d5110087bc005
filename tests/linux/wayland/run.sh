#!/usr/bin/env bash
# Runs the Wayland rows against a weston of their own: its X11 back end draws into the X server this
# script runs under (xvfb-run), so its seat takes the keys and clicks that xdotool sends there and
# the X server's root window is a screenshot of the compositor's output.
#   run.sh LOG_FOLDER NODE TEST_FILE...
# Whatever way this script ends, weston is stopped and its runtime folder removed; the wl-copy
# processes that serve the tests' selections end with it.
set -euo pipefail
logs=$1 node=$2
shift 2
: "${DISPLAY:?run.sh needs the X server that weston draws into (run it under xvfb-run)}"

runtime=$(mktemp -d "${TMPDIR:-/tmp}/tv-wayland-XXXXXX")  # 0700, as a runtime folder must be
weston_pid=
stop() {
  if [[ -n $weston_pid ]]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

export XDG_RUNTIME_DIR=$runtime
export WAYLAND_DISPLAY=tv-wayland
# The desktop shell, as a user has it: windows side by side and the keyboard with the one clicked or
# opened last (a kiosk shell hands every click and the keyboard to the one window it shows). Weston's
# window is smaller than the X screen, and the X pointer starts out of it: weston's X11 back end
# places its pointer where the X pointer enters its window and moves it by the X pointer's motion
# from there. Pixman spares the CPU a software GL.
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
xdotool mousemove $((screen_width - 1)) $((screen_height - 1))
weston --backend=x11-backend.so --use-pixman --shell=desktop-shell.so --no-config --idle-time=0 \
  --socket="$WAYLAND_DISPLAY" --width=1280 --height=800 --log="$logs/weston.log" &
weston_pid=$!

socket=$runtime/$WAYLAND_DISPLAY
for ((tries = 0; tries < 150; tries++)); do
  [[ -S $socket ]] && break
  if ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "weston ended before it listened:" >&2
    cat "$logs/weston.log" >&2 || true
    exit 1
  fi
  sleep 0.1
done
if [[ ! -S $socket ]]; then
  echo "weston did not listen on $socket within 15 s:" >&2
  cat "$logs/weston.log" >&2 || true
  exit 1
fi

# The keys that xdotool sends go to the X window with the input focus. Weston hands its seat's
# keyboard round again whenever its own window gets that focus, and keys sent meanwhile are lost; so
# its window takes the focus once, before any client runs, and keeps it.
weston_window=$(timeout 15 xdotool search --sync --class '^Weston Compositor$' | head -n 1)
xdotool windowfocus --sync "$weston_window"

status=0
"$node" --test --test-concurrency=1 "$@" || status=$?
if ((status)); then
  echo "--- weston's log" >&2
  tail -n 40 "$logs/weston.log" >&2 || true
fi
exit $status
