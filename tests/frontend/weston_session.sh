# A Wayland session of its own for the game, sourced by the tests and benchmarks that need one: weston on
# its X11 backend (its headless backend has no seat, and SDL 2.26 crashes without one), inside a private
# Xvfb, so that both WAYLAND_DISPLAY and DISPLAY are set as in a desktop's Wayland session.
#
#   weston_session_start WORK WIDTH HEIGHT SCALE
#     Starts Xvfb and weston (an output of WIDTH x HEIGHT at SCALE, drawn by pixman) with their files in
#     WORK; exports DISPLAY, WAYLAND_DISPLAY and XDG_RUNTIME_DIR and sets weston_pid and xvfb_pid. Returns 1,
#     with what went wrong on standard error, when either does not start within 20 s.
#   weston_session_stop
#     Stops both (each by its own process id).

weston_pid=""
xvfb_pid=""

weston_session_start() {
  local work=$1 width=$2 height=$3 scale=$4
  # Xvfb holds weston's window, the output's size in pixels.
  exec {fd}>"$work/display"
  Xvfb -displayfd "$fd" -screen 0 "$((width * scale))x$((height * scale))x24" -nolisten tcp \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec {fd}>&-
  local _
  for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$work/display")"

  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  weston --backend=x11-backend.so --use-pixman --width="$width" --height="$height" --scale="$scale" \
    --socket=wayland-test --idle-time=0 --no-config --log="$work/weston.log" >/dev/null 2>&1 &
  weston_pid=$!
  for _ in $(seq 200); do
    [ -S "$XDG_RUNTIME_DIR/wayland-test" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -S "$XDG_RUNTIME_DIR/wayland-test" ]; then
    echo "weston did not start:" >&2
    sed 's/^/  weston: /' "$work/weston.log" >&2
    return 1
  fi
  export WAYLAND_DISPLAY=wayland-test
}

weston_session_stop() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  weston_pid=""
  xvfb_pid=""
  return 0
}
