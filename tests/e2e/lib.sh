# Helpers for end-to-end tests of the staged programs under a virtual X server.
# Source this file; it starts Xvfb on a free display and stops it on exit.
#   QV_STAGE_DIR   the staged program folder (set by CTest)
#   QV_TEST_TMP    scratch space (set by CTest)
set -euo pipefail

QV_E2E_DIR=$(mktemp -d "${QV_TEST_TMP:-/tmp}/e2e.XXXXXX")
QV_XVFB_PID=""
QV_PROGRAM_PID=""

qv_cleanup() {
  [[ -n "$QV_PROGRAM_PID" ]] && kill "$QV_PROGRAM_PID" 2>/dev/null || true
  [[ -n "$QV_XVFB_PID" ]] && kill "$QV_XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap qv_cleanup EXIT

qv_fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on the first free display number from 90 and exports DISPLAY.
qv_start_x() {
  command -v Xvfb >/dev/null || qv_fail "Xvfb is not installed"
  local n
  for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >"$QV_E2E_DIR/xvfb.log" 2>&1 &
    QV_XVFB_PID=$!
    local i
    for i in $(seq 1 50); do
      if [[ -e /tmp/.X11-unix/X$n ]]; then export DISPLAY=":$n"; return 0; fi
      kill -0 "$QV_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
  done
  qv_fail "could not start Xvfb"
}

# Starts a staged program in the background; its output goes to $QV_E2E_DIR/<name>.out.
qv_launch() {
  local name=$1; shift
  "$QV_STAGE_DIR/$name" "$@" >"$QV_E2E_DIR/$name.out" 2>&1 &
  QV_PROGRAM_PID=$!
}

# Waits up to $2 seconds (default 20) for a window whose name matches $1.
# Prints the window id; fails when the launched program ends or time runs out.
qv_wait_window() {
  local pattern=$1 timeout=${2:-20} id i
  for i in $(seq 1 $((timeout * 10))); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)
    if [[ -n "$id" ]]; then echo "$id"; return 0; fi
    [[ -n "$QV_PROGRAM_PID" ]] && ! kill -0 "$QV_PROGRAM_PID" 2>/dev/null && return 1
    sleep 0.1
  done
  return 1
}

# Waits up to $1 seconds for the launched program to end and sets QV_EXIT_CODE.
# Call it directly, not in $(...): only this shell can collect the exit code.
qv_wait_exit() {
  local timeout=${1:-20} i
  for i in $(seq 1 $((timeout * 10))); do
    if ! kill -0 "$QV_PROGRAM_PID" 2>/dev/null; then
      QV_EXIT_CODE=0
      wait "$QV_PROGRAM_PID" || QV_EXIT_CODE=$?
      QV_PROGRAM_PID=""
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Saves a screenshot of the whole screen as PNG to $1.
qv_screenshot() {
  if command -v import >/dev/null; then
    import -window root "$1"
  else
    xwd -root -silent | convert xwd:- "$1"
  fi
}

# Runs the test on a private copy of the stage folder with a settings file (so
# no first-start questions; English texts) and a private folder for the
# single-instance lock.
qv_private_stage() {
  cp -r "$QV_STAGE_DIR" "$QV_E2E_DIR/stage"
  QV_STAGE_DIR="$QV_E2E_DIR/stage"
  printf '[General]\r\nlanguage=English (English)\r\n' >"$QV_STAGE_DIR/cfg.ini"
  export XDG_RUNTIME_DIR="$QV_E2E_DIR/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# Prints the screen position of a window's top-left corner as "x y".
qv_window_pos() {
  xdotool getwindowgeometry "$1" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }'
}
