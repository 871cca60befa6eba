# Helpers for end-to-end tests of the staged programs under a virtual X server.
# Source this file; it starts Xvfb on a free display and stops it on exit.
#   QV_STAGE_DIR   the staged program folder (set by CTest)
#   QV_TEST_TMP    scratch space (set by CTest)
set -euo pipefail

QV_E2E_DIR=$(mktemp -d "${QV_TEST_TMP:-/tmp}/e2e.XXXXXX")
QV_XVFB_PID=""
QV_PROGRAM_PID=""
QV_SERVER_PID=""
QV_FOLLOW_PID=""

# Ends the test: the program gets SIGTERM and ends once its frame loop gets to
# it; one that does not within 10 seconds (a system dialog open) is killed.
# The argument, if any, is the exit status of the test (default: $?).
qv_cleanup() {
  local rc=${1:-$?} i
  if [[ -n "$QV_PROGRAM_PID" ]] && kill "$QV_PROGRAM_PID" 2>/dev/null; then
    for i in $(seq 1 100); do kill -0 "$QV_PROGRAM_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$QV_PROGRAM_PID" 2>/dev/null || true
  fi
  [[ -n "$QV_SERVER_PID" ]] && kill "$QV_SERVER_PID" 2>/dev/null || true
  [[ -n "$QV_FOLLOW_PID" ]] && kill "$QV_FOLLOW_PID" 2>/dev/null || true
  [[ -n "$QV_XVFB_PID" ]] && kill "$QV_XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  # A passed test leaves nothing behind (a private stage is a whole copy of
  # the programs); a failed one keeps its folder for the post-mortem.
  if [[ $rc -eq 0 ]]; then rm -rf "$QV_E2E_DIR"; fi
}
trap qv_cleanup EXIT

qv_fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on a display number it picks itself (so tests running side by
# side never share one) and exports DISPLAY once the server is ready. The
# server repeats no keys: on a busy machine a key sent by xdotool can stay down
# past the repeat delay and arrive twice.
qv_start_x() {
  command -v Xvfb >/dev/null || qv_fail "Xvfb is not installed"
  local fdfile="$QV_E2E_DIR/xvfb.display" i n
  : >"$fdfile"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset -r 3>"$fdfile" >"$QV_E2E_DIR/xvfb.log" 2>&1 &
  QV_XVFB_PID=$!
  for i in $(seq 1 100); do
    n=$(tr -dc '0-9' <"$fdfile")
    if [[ -n "$n" ]]; then
      export DISPLAY=":$n"
      # The server has its number; wait until it also takes a client.
      for i in $(seq 1 50); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        kill -0 "$QV_XVFB_PID" 2>/dev/null || break
        sleep 0.1
      done
      qv_fail "Xvfb on $DISPLAY takes no client: $(cat "$QV_E2E_DIR/xvfb.log")"
    fi
    kill -0 "$QV_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  qv_fail "could not start Xvfb: $(cat "$QV_E2E_DIR/xvfb.log")"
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

# Takes a screenshot to $QV_E2E_DIR/$1.png and prints how many pixels of the
# main window's 800 x 600 (its corner at $wx, $wy) have the colour $2 (within 4%).
qv_colour_pixels() {
  local shot="$QV_E2E_DIR/$1.png"
  qv_screenshot "$shot"
  convert "$shot" -crop 800x600+"$wx"+"$wy" +repage -fuzz 4% -fill black +opaque "$2" \
    -fill white -opaque "$2" -format "%[fx:round(mean*w*h)]" info:
}

# Runs the test on a private copy of the stage folder with a settings file (so
# no first-start questions; English texts; the toolbar off, so that the board
# area starts right below the menu bar, unless $1 = "toolbar") and a private
# folder for the single-instance lock.
qv_private_stage() {
  cp -r "$QV_STAGE_DIR" "$QV_E2E_DIR/stage"
  QV_STAGE_DIR="$QV_E2E_DIR/stage"
  local toolbar=False
  [[ "${1:-}" == toolbar ]] && toolbar=True
  printf '[General]\r\nlanguage=English (English)\r\nshow toolbar=%s\r\n' "$toolbar" >"$QV_STAGE_DIR/cfg.ini"
  export XDG_RUNTIME_DIR="$QV_E2E_DIR/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # The desktop files the program writes for its user stay in the test's folder.
  export XDG_DATA_HOME="$QV_E2E_DIR/data" XDG_CONFIG_HOME="$QV_E2E_DIR/config" XDG_CACHE_HOME="$QV_E2E_DIR/cache"
}

# Prints the screen position of a window's top-left corner as "x y".
qv_window_pos() {
  xdotool getwindowgeometry "$1" | awk '/Position/ { split($2, p, ","); print p[1], p[2] }'
}

# Editing a board through the main window. These use the caller's $main (the
# main window's id), $wx, $wy (its position) and $out (the program's output).

# Starts X and quorvex, finds its main window and opens a new board; sets
# main, wx, wy and out. With $1 = "left" the window is first moved to the left
# edge of the screen, so that the device chooser leaves the whole board free.
qv_start_editor() {
  out="$QV_E2E_DIR/quorvex.out"
  qv_start_x
  qv_launch quorvex
  main=$(qv_wait_window "quorvex" 20) || qv_fail "no main window: $(cat "$out")"
  if [[ "${1:-}" == left ]]; then
    qv_move_window "$main" 0 0 >/dev/null || qv_fail "the main window did not move"
  fi
  read -r wx wy < <(qv_window_pos "$main")
  xdotool windowfocus "$main" key ctrl+n
  qv_wait_log "Add new board"
}

# Clicks at a point of the main window (the menu bar is at its top). The
# program takes the clicks in the order they come, one press a frame; what a
# click did is for the caller to wait for.
qv_at() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; }

# Mean brightness (0..1) of a 16x16 square around the point ($2, $3) of the
# main window, read from a screenshot kept as $QV_E2E_DIR/$1.png.
qv_brightness() {
  local shot="$QV_E2E_DIR/$1.png"
  qv_screenshot "$shot"
  convert "$shot" -crop 16x16+$((wx + $2 - 8))+$((wy + $3 - 8)) +repage -colorspace gray -format "%[fx:mean]" info:
}

# Waits until the lamp at ($2, $3) is lit ($1 = 1: brighter than $dark by
# 0.15) or dark ($1 = 0: within 0.05 of $dark); fails naming $4, what was done.
qv_wait_lamp() {
  local i now
  for i in $(seq 1 25); do
    now=$(qv_brightness "lamp" "$2" "$3")
    if [[ $1 == 1 ]]; then awk -v d="$dark" -v l="$now" 'BEGIN { exit !(l > d + 0.15) }' && return 0
    else awk -v d="$dark" -v l="$now" 'BEGIN { exit !(l < d + 0.05) }' && return 0; fi
    sleep 0.2
  done
  qv_fail "the lamp at $2,$3 should be $([[ $1 == 1 ]] && echo lit || echo dark) after $4 (brightness $dark -> $now)"
}

# Opens file $1 through File > Open (Ctrl+O) of the main window $main.
qv_open_through_dialog() {
  local dialog
  xdotool windowfocus "$main" key ctrl+o
  dialog=$(qv_wait_window "Open" 10) || qv_fail "no open dialog"
  qv_wait_focus "$dialog" || qv_fail "the open dialog did not take the focus"
  xdotool type --delay 20 "$1"
  xdotool key Return
}

# Fails naming $2 unless the red lamp (#FF6464) is seen lit in some
# screenshots and dark in others (kept as $QV_E2E_DIR/$1<n>.png), taken until
# both were seen, at most 80 (a busy machine can hold a frame for seconds);
# sets QV_LIT_MIN and QV_LIT_MAX to the fewest and most lit pixels seen.
qv_expect_blinking() {
  local n i
  QV_LIT_MIN=999999 QV_LIT_MAX=0
  for i in $(seq 1 80); do
    (( QV_LIT_MAX > 100 && QV_LIT_MIN < 20 )) && break
    n=$(qv_colour_pixels "$1$i" "#FF6464")
    (( n < QV_LIT_MIN )) && QV_LIT_MIN=$n
    (( n > QV_LIT_MAX )) && QV_LIT_MAX=$n
    # A pause that varies: a screenshot can take as long as the lamp's
    # period on a busy machine, and a fixed cadence would then see one phase.
    sleep "$(printf '0.%02d' $((5 + RANDOM % 25)))"
  done
  (( QV_LIT_MAX > 100 )) || qv_fail "$2: the lamp was never lit (at most $QV_LIT_MAX lit pixels)"
  (( QV_LIT_MIN < 20 )) || qv_fail "$2: the lamp was never dark (at least $QV_LIT_MIN lit pixels)"
}

# Prints the id of the program's notice window (400 x 160) once it shows;
# returns 1 when none shows within 5 seconds.
qv_wait_notice() {
  local i id X Y WIDTH HEIGHT SCREEN
  for i in $(seq 1 50); do
    for id in $(xdotool search --onlyvisible --pid "$QV_PROGRAM_PID" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$id")"
      [[ "$WIDTH" == 400 && "$HEIGHT" == 160 ]] && echo "$id" && return 0
    done
    sleep 0.1
  done
  return 1
}

# A mean brightness of the square $1 (WxH+X+Y) of screenshot $3 above $2.
qv_bright() {
  awk -v l="$(convert "$3" -crop "$1" +repage -colorspace gray -format "%[fx:mean]" info:)" -v m="$2" 'BEGIN { exit !(l > m) }'
}

# Waits for the program's notice window (400 x 160) and closes it with its
# "Ok" button once that is drawn (light on the dark notice).
qv_close_notice() {
  local notice i X Y WIDTH HEIGHT SCREEN
  notice=$(qv_wait_notice) || qv_fail "no notice window: $(tail -n 20 "$out")"
  eval "$(xdotool getwindowgeometry --shell "$notice")"
  qv_shot_until notice "the notice shows no Ok button" qv_bright "30x12+$((X + 332))+$((Y + 134))" 0.6
  xdotool mousemove $((X + 347)) $((Y + 140)) click 1
  for i in $(seq 1 50); do xdotool getwindowname "$notice" >/dev/null 2>&1 || return 0; sleep 0.1; done
  qv_fail "the notice did not close"
}

# Waits until the program's output holds a line ($2 times; default once),
# at most $3 seconds (default 10).
qv_wait_log() {
  local i
  for i in $(seq 1 $(( ${3:-10} * 10 ))); do (( $(grep -cF "$1" "$out") >= ${2:-1} )) && return 0; sleep 0.1; done
  qv_fail "no '$1' (${2:-1} times) in the log: $(tail -n 20 "$out")"
}

# Waits up to $3 seconds until file $1 holds the text $2.
qv_wait_file_text() {
  local i
  for i in $(seq 1 $(($3 * 10))); do grep -qF "$2" "$1" && return 0; sleep 0.1; done
  return 1
}

# Starts a copy of quorvex without files, its output in $QV_E2E_DIR/older.out,
# and waits until it runs; its process id goes to QV_PROGRAM_PID and $older.
qv_start_older_copy() {
  "$QV_STAGE_DIR/quorvex" >"$QV_E2E_DIR/older.out" 2>&1 &
  older=$!
  QV_PROGRAM_PID=$older
  qv_wait_file_text "$QV_E2E_DIR/older.out" "Started within" 30 ||
    qv_fail "the older copy did not start: $(cat "$QV_E2E_DIR/older.out")"
}

# Places one device: opens the chooser (F1), searches for $1, takes the first
# row and clicks the board at ($2, $3). QV_PLACED counts the devices placed.
QV_PLACED=0
qv_place() {
  local x=$2 y=$3
  qv_choose "$1"
  qv_at "$x" "$y"
  QV_PLACED=$((QV_PLACED + 1))
  qv_wait_log "build device" "$QV_PLACED"
  xdotool key Escape
}

# Opens the device chooser over the main window $main, searches for $1 and
# picks the first row it finds (the device to place, once it can be).
qv_choose() {
  local text=$1 chooser cx cy i
  xdotool windowfocus "$main" key F1
  chooser=$(qv_wait_window "Choose a device" 10) || qv_fail "the device chooser did not open"
  # To the right edge of the screen, off the board where it can be.
  read -r cx cy < <(qv_move_window "$chooser" 840 0) || qv_fail "the device chooser did not move"
  # The first row of the list, before and after the search. The list follows
  # the text as it is typed, so it may first show the rows of a part of it:
  # the row is taken once the list has changed and then holds still over four
  # screenshots in a row (eight when it shows the row it showed before: the
  # same search again).
  local row="200x18+$((cx + 240))+$((cy + 36))" changed=0 still=0 same
  qv_screenshot "$QV_E2E_DIR/rows.png"
  xdotool mousemove $((cx + 232)) $((cy + 12)) click 1
  xdotool key ctrl+a
  xdotool type --delay 20 "$text"
  cp "$QV_E2E_DIR/rows.png" "$QV_E2E_DIR/rows_last.png"
  for i in $(seq 1 100); do
    sleep 0.2
    qv_screenshot "$QV_E2E_DIR/rows_now.png"
    same=$(compare -metric AE "$QV_E2E_DIR/rows_last.png[$row]" "$QV_E2E_DIR/rows_now.png[$row]" null: 2>&1 || true)
    mv "$QV_E2E_DIR/rows_now.png" "$QV_E2E_DIR/rows_last.png"
    if [[ "$same" == 0 ]]; then still=$((still + 1)); else changed=1 still=0; fi
    (( (changed && still >= 3) || still >= 7 )) && break
  done
  (( (changed && still >= 3) || still >= 7 )) || qv_fail "the device list did not follow the search for '$text'"
  xdotool mousemove $((cx + 342)) $((cy + 45)) click 1
}

# Presses key $1 in the main window $main, waits for the question box it
# opens (a window that was not there before, however busy the machine is)
# and answers with key $2 (Return: yes; alt+n: no).
qv_answer_question() {
  local before id
  before=$(qv_visible_windows)
  xdotool windowfocus "$main" key "$1"
  id=$(qv_wait_new_window "$before" 30) || qv_fail "no question opened for $1"
  qv_answer_window "$id" "$2"
}

# Waits up to $2 seconds (default 10) until window $1 has the keyboard focus;
# keys sent after that reach it, however busy the machine is.
qv_wait_focus() {
  local i
  for i in $(seq 1 $(( ${2:-10} * 10 ))); do
    [[ "$(xdotool getwindowfocus 2>/dev/null || true)" == "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}

# Waits until the welcome picture over a new board has faded out. The turning
# logo shows in the bottom-right corner of a board only once it has (both go
# by the board's own clock), and unlike the middle of the board that corner
# holds no devices: waits until a screenshot of the main window ($main at
# $wx, $wy) shows the logo's blue ring there; fails after $1 seconds
# (default 30).
qv_wait_greeting_gone() {
  local i ring=none X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$main")"
  for i in $(seq 1 $(( ${1:-30} * 5 ))); do
    qv_screenshot "$QV_E2E_DIR/logo.png"
    ring=$(convert "$QV_E2E_DIR/logo.png" -crop 90x90+$((wx + WIDTH - 94))+$((wy + HEIGHT - 94)) +repage \
      -fx "b - r > 0.15 ? 1 : 0" -format "%[fx:round(mean*w*h)]" info:)
    (( ring > 200 )) && return 0
    sleep 0.2
  done
  qv_fail "the logo did not show after the welcome picture ($ring pixels of its ring): $(tail -n 20 "$out")"
}

# Takes screenshots as $QV_E2E_DIR/$1.png until the command "$3 ..." succeeds
# with the screenshot's path as its last argument; fails after 20 seconds
# naming $2, what did not show.
qv_shot_until() {
  local name=$1 what=$2 shot="$QV_E2E_DIR/$1.png" end=$(( $(date +%s) + 20 ))
  shift 2
  while (( $(date +%s) < end )); do
    qv_screenshot "$shot"
    "$@" "$shot" && return 0
    sleep 0.2
  done
  qv_fail "$what: $(tail -n 20 "$out")"
}

# Takes screenshots (kept as $QV_E2E_DIR/$1.png) until the $4 x $5 area at
# ($2, $3) of the main window ($wx, $wy) differs from the same area of the
# screenshot $QV_E2E_DIR/$6.png in more than 50 pixels and two screenshots
# in a row agree there (the redraw is done); fails naming $7, what was done,
# after 20 seconds.
qv_wait_redrawn() {
  local name=$1 area="$4x$5+$(($wx + $2))+$(($wy + $3))" shot="$QV_E2E_DIR/$1.png" last="$QV_E2E_DIR/$1.last.png"
  local i changed=none still
  for i in $(seq 1 100); do
    [[ -f "$shot" ]] && cp "$shot" "$last"
    qv_screenshot "$shot"
    changed=$(compare -metric AE -fuzz 10% "$QV_E2E_DIR/$6.png[$area]" "$shot[$area]" null: 2>&1 || true)
    if [[ "$changed" =~ ^[0-9]+$ ]] && (( changed > 50 )) && [[ -f "$last" ]]; then
      still=$(compare -metric AE -fuzz 10% "$last[$area]" "$shot[$area]" null: 2>&1 || true)
      [[ "$still" == 0 ]] && return 0
    fi
    sleep 0.2
  done
  qv_fail "the board did not change after $7 ($changed pixels): $(tail -n 20 "$out")"
}

# Gives window $1 the keyboard focus, waits until it has it and presses key $2
# there (answers a question: Return for yes, n or alt+n for no).
qv_answer_window() {
  xdotool windowfocus "$1"
  qv_wait_focus "$1" || qv_fail "window $1 did not take the focus"
  xdotool key "$2"
}

# The ids of the visible windows, sorted.
qv_visible_windows() { xdotool search --onlyvisible --name "" 2>/dev/null | sort || true; }

# Waits up to $2 seconds (default 20) for a visible window that is not among
# the ids $1 (qv_visible_windows) and prints its id; fails when time runs out.
qv_wait_new_window() {
  local before=$1 timeout=${2:-20} i id
  for i in $(seq 1 $((timeout * 10))); do
    id=$(comm -13 <(echo "$before") <(qv_visible_windows) | head -n 1)
    if [[ -n "$id" ]]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Saves the current board through the save dialog as $1 and waits for the file.
qv_save_as() {
  local i dialog
  xdotool windowfocus "$main" key ctrl+s
  dialog=$(qv_wait_window "Save as" 10) || qv_fail "no save dialog"
  qv_wait_focus "$dialog" || qv_fail "the save dialog did not take the focus"
  xdotool type --delay 20 "$1"
  xdotool key Return
  for i in $(seq 1 50); do [[ -s "$1" ]] && break; sleep 0.1; done
  [[ -s "$1" ]] || qv_fail "the board was not saved: $(tail -n 20 "$out")"
}

# Moves window $1 to screen position ($2, $3) and prints its position once it
# is there; fails when it does not get there.
qv_move_window() {
  local id=$1 x=$2 y=$3 px py i
  xdotool windowmove "$id" "$x" "$y"
  for i in $(seq 1 50); do
    read -r px py < <(qv_window_pos "$id")
    [[ "$px $py" == "$x $y" ]] && { echo "$px $py"; return 0; }
    sleep 0.1
  done
  return 1
}

# Starts the local update server (tests/update/update_server.py) with the
# configuration file $1 (JSON, read again for every request; see there) and
# waits until it takes connections; it stops with the test. Sets
# QV_UPDATE_SERVER to its base address.
qv_start_update_server() {
  local src port="$QV_E2E_DIR/server.port" i
  src=$(cd "$(dirname "$QV_E2E_LIB")/../.." && pwd)
  python3 "$src/tests/update/update_server.py" server "$1" "$port" &
  QV_SERVER_PID=$!
  for i in $(seq 1 300); do [[ -s "$port" ]] && break; sleep 0.1; done
  [[ -s "$port" ]] || qv_fail "the update server did not start"
  QV_UPDATE_SERVER="http://127.0.0.1:$(cat "$port")/"
}

# Opens the console of the main window $main (Ctrl+Alt+C), types the command
# $1 into its field and presses Return.
qv_console_command() {
  local console cx cy
  xdotool windowfocus "$main" key ctrl+alt+c
  console=$(qv_wait_window "Console" 10) || qv_fail "no console: $(tail -n 20 "$out")"
  read -r cx cy < <(qv_window_pos "$console")
  xdotool mousemove $((cx + 100)) $((cy + 287)) click 1
  qv_wait_focus "$console" || qv_fail "the console did not take the focus"
  xdotool type --delay 20 "$1"
  xdotool key Return
}

# Whether a new board was added after the last log line holding $1: a new
# board starts the default tool, which ends a placing that line began.
qv_new_board_after() {
  awk -v line="$1" 'index($0, line) { at = NR } /Add new board/ { added = NR } END { exit !(added > at) }' "$out"
}

# Ctrl+N on the main window $main must log "Add new board" within 2 s of
# the time $1 (from date +%s%N; default: when the key is sent); the time
# taken goes to QV_NEW_BOARD_MS.
qv_expect_quick_new_board() {
  local before started
  before=$(grep -cF "Add new board" "$out" || true)
  started=${1:-$(date +%s%N)}
  xdotool windowfocus "$main" key ctrl+n
  qv_wait_log "Add new board" $((before + 1))
  QV_NEW_BOARD_MS=$(( ($(date +%s%N) - started) / 1000000 ))
  (( QV_NEW_BOARD_MS < 2000 )) || qv_fail "the program answered Ctrl+N after $QV_NEW_BOARD_MS ms"
}

# Error lines (ending in "!") open the log console: when it shows within 5 s,
# its "close" command hides it again, so that it does not cover the board.
qv_close_error_console() {
  local console cx cy i
  console=$(qv_wait_window "Console" 5) || return 0
  read -r cx cy < <(qv_window_pos "$console")
  xdotool mousemove $((cx + 100)) $((cy + 287)) click 1
  qv_wait_focus "$console" || qv_fail "the console did not take the focus"
  xdotool type --delay 20 "close"
  xdotool key Return
  for i in $(seq 1 100); do
    xdotool search --onlyvisible --name "Console" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  qv_fail "the console did not close: $(tail -n 20 "$out")"
}

# Writes $QV_E2E_DIR/$1 with the text $2 (printf's format), starts the
# program on it in a private stage (with the toolbar when $3 = "toolbar") and
# waits until its script tab is open and the main window ($main, moved to the
# top left) has the focus; sets $script.
qv_start_on_script() {
  export ASAN_OPTIONS=detect_leaks=0
  qv_private_stage "${3:-}"
  out="$QV_E2E_DIR/quorvex.out"
  script="$QV_E2E_DIR/$1"
  # shellcheck disable=SC2059
  printf -- "$2" >"$script"
  qv_start_x
  qv_launch quorvex "$script"
  main=$(qv_wait_window "$1" 20) || qv_fail "no main window with the script: $(cat "$out")"
  read -r wx wy < <(qv_move_window "$main" 0 0) || qv_fail "the main window did not move"
  qv_wait_log "Try to open txt file '$script'"
  xdotool windowfocus "$main"
  qv_wait_focus "$main" || qv_fail "the main window did not take the focus"
}

# Starts quorvex on a copy of the blinking-lamp board (window $main at $wx,$wy;
# its output in $out) and checks that the lamp blinks.
qv_start_on_blinker() {
  cp "$(dirname "$QV_E2E_LIB")/data/blinker.qvx2" "$QV_E2E_DIR/blinker.qvx2"
  out="$QV_E2E_DIR/quorvex.out"
  qv_start_x
  qv_launch quorvex "$QV_E2E_DIR/blinker.qvx2"
  main=$(qv_wait_window "blinker.qvx2" 20) || qv_fail "no window for the board: $(cat "$out")"
  read -r wx wy < <(qv_window_pos "$main")
  qv_wait_greeting_gone
  qv_expect_blinking before "before the second board"
}

# Clicks the first tab of the tab strip and waits until the main window's
# title names $1, the board of that tab.
qv_first_tab() {
  qv_at 100 30
  qv_wait_window "$1" 20 >/dev/null || qv_fail "the first tab ($1) did not come up: $(tail -n 20 "$out")"
}

# Writes $QV_E2E_DIR/$1.qvx2 with the test program $2 (given the file and the
# further arguments), starts on the blinking board and opens the written board
# in a second tab through the open dialog.
qv_open_beside_blinker() {
  local name=$1 writer=$2
  shift 2
  local board="$QV_E2E_DIR/$name.qvx2"
  "$(dirname "$QV_BOARD_NETS")/$writer" "$board" "$@" || qv_fail "cannot write $name.qvx2"
  qv_start_on_blinker
  qv_open_through_dialog "$board"
  qv_wait_window "$name.qvx2" 20 >/dev/null || qv_fail "$name.qvx2 did not open: $(tail -c 2000 "$out")"
}

# Leaves $1 changed boards (empty ones) in the history folder of a copy that
# crashed, so that the next start offers to restore them.
qv_seed_crashed_boards() {
  local i
  rm -rf "$QV_STAGE_DIR/history"
  mkdir -p "$QV_STAGE_DIR/history/7"
  for i in $(seq 1 "$1"); do
    cp "$(dirname "$QV_E2E_LIB")/data/empty.qvx2" "$QV_STAGE_DIR/history/7/${i}_1700000000000_edit.tmp"
  done
}

# Sends key $2 to window $1 until the program's output holds $3 (a window
# takes keys only once it has the focus, however busy the machine is); fails
# after 60 seconds. The key is sent again only while the window is still there
# and after its answer had 3 seconds to show: a key sent after the window has
# gone would reach the window below it.
qv_key_until_log() {
  local i
  for i in $(seq 1 300); do
    if (( i % 15 == 1 )); then
      xdotool getwindowname "$1" >/dev/null 2>&1 || { qv_wait_log "$3" 1 30; return 0; }
      xdotool windowfocus "$1" key "$2" 2>/dev/null || true
    fi
    grep -qF "$3" "$out" && return 0
    sleep 0.2
  done
  qv_fail "no '$3' in the log after $2: $(tail -n 20 "$out")"
}

# Starts quorvex, its output in $QV_E2E_DIR/$1.out, and waits for the question
# that offers the boards of a crashed copy; sets out and question.
qv_start_asked() {
  out="$QV_E2E_DIR/$1.out"
  # Straight into its own file: a move after the start could come before the
  # started shell has made quorvex.out.
  "$QV_STAGE_DIR/quorvex" >"$out" 2>&1 &
  QV_PROGRAM_PID=$!
  question=$(qv_wait_window "^quorvex$" 60) || qv_fail "$1: no recovery question: $(tail -n 20 "$out")"
}

# Answers that question "yes", waits until $1 boards (default 1) are back and
# the start is done; sets main to the main window.
qv_restore_all() {
  qv_key_until_log "$question" Return "Restore file:"
  qv_wait_log "Restore file:" "${1:-1}" 30
  qv_wait_log "Started within" 1 60
  main=$(qv_wait_window '\* - quorvex$' 30) || qv_fail "no main window: $(tail -n 20 "$out")"
}

# The script tab keeps its text in the program's history folder: an undo
# snapshot ("textarea edit") of the text an edit started from, at most one a
# second (by the program's clock, which names the files in milliseconds), and
# the text as it stands ("current state", at most a second after a change).
# Both hold the caret's 16 bytes, then the lines.
qv_history_dir() { ls -d "$QV_STAGE_DIR"/history/[0-9]* 2>/dev/null | head -n 1 || true; }
# The names of the script's undo snapshots, oldest first.
qv_text_snapshots() { ls "$(qv_history_dir)" 2>/dev/null | grep '^lua_.*_textarea edit\.tmp$' | sort -t_ -k3,3n || true; }
# Waits until the script has $1 undo snapshots.
qv_wait_text_snapshots() {
  local i
  for i in $(seq 1 200); do (( $(qv_text_snapshots | wc -l) >= $1 )) && return 0; sleep 0.1; done
  qv_fail "the script took no undo snapshot number $1: $(qv_text_snapshots; tail -n 20 "$out")"
}
# Waits until the text as it stands in the history folder is $1 (lines
# without their CR LF, joined by newlines): every edit sent so far is taken.
qv_wait_kept_text() {
  local i kept now
  for i in $(seq 1 200); do
    kept=$(ls -t "$(qv_history_dir)"/lua_*"_current state.tmp" 2>/dev/null | head -n 1 || true)
    now=""
    [[ -n "$kept" ]] && now=$(tail -c +17 "$kept" 2>/dev/null | tr -d '\r' || true)
    [[ "$now" == "$1" ]] && return 0
    sleep 0.1
  done
  qv_fail "the script's text never became:
$1
but stayed:
$now
$(tail -n 20 "$out")"
}
# Waits until more than a second (with a tenth to spare) has passed since the
# newest undo snapshot, so that the next edit the program takes, which comes
# after this, has a snapshot of its own.
qv_wait_snapshot_spacing() {
  local ms
  ms=$(qv_text_snapshots | tail -n 1 | cut -d_ -f3)
  [[ "$ms" =~ ^[0-9]+$ ]] || qv_fail "the script has no undo snapshot: $(tail -n 20 "$out")"
  while (( $(date +%s%3N) <= ms + 1100 )); do sleep 0.05; done
}
# Waits until the caret line an undo or redo logs (column, line, anchor
# column, anchor line) is in the log $1 times.
qv_wait_caret_log() {
  local i
  for i in $(seq 1 100); do
    (( $(grep -cE '^-?[0-9]+,-?[0-9]+,-?[0-9]+,-?[0-9]+$' "$out") >= $1 )) && return 0
    sleep 0.1
  done
  qv_fail "no undo or redo number $1 was taken: $(tail -n 20 "$out")"
}
# Waits up to 20 seconds until window $1 is drawn: a screenshot shows more
# than one colour in it.
qv_wait_drawn() {
  local end=$(( $(date +%s) + 20 )) spread WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  while (( $(date +%s) < end )); do
    qv_screenshot "$QV_E2E_DIR/drawn.png"
    spread=$(convert "$QV_E2E_DIR/drawn.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage -colorspace gray \
      -format "%[fx:standard_deviation > 0.05 ? 1 : 0]" info:)
    [[ "$spread" == 1 ]] && return 0
    sleep 0.2
  done
  return 1
}

# Follows the program's output ($out) from its present end: the lines added
# from now on come, as soon as they are written, to qv_await_line (no poll
# that reads the whole output again).
qv_follow_log() {
  qv_unfollow_log
  exec {QV_FOLLOW_FD}< <(exec tail -c +$(( $(stat -c %s "$out") + 1 )) -s 0.01 -f "$out")
  QV_FOLLOW_PID=$!
}
qv_unfollow_log() {
  [[ -n "$QV_FOLLOW_PID" ]] || return 0
  kill "$QV_FOLLOW_PID" 2>/dev/null || true
  exec {QV_FOLLOW_FD}<&-
  QV_FOLLOW_PID=""
}

# Reads the followed output until a line holding $1 comes and sets QV_LINE
# to it; fails after $2 seconds (default 20).
qv_await_line() {
  local end=$(( ${EPOCHREALTIME/./} + ${2:-20} * 1000000 )) left
  while :; do
    left=$(( end - ${EPOCHREALTIME/./} ))
    (( left > 0 )) || qv_fail "no '$1' in the log: $(tail -n 20 "$out")"
    IFS= read -r -t "$(printf '%d.%06d' $((left / 1000000)) $((left % 1000000)))" -u "$QV_FOLLOW_FD" QV_LINE ||
      qv_fail "no '$1' in the log: $(tail -n 20 "$out")"
    [[ "$QV_LINE" == *"$1"* ]] && return 0
  done
}

# Presses key $1 in the main window $main, which gives the menu action with
# tag $2, and waits until the program logs that the action is done (at most
# 20 s). The program's own times, on its clock: QV_KEY_PRESSED when the key
# was pressed (the window system's stamp), QV_KEY_DONE when the command was
# done. QV_OUTSIDE_MS: from starting xdotool (or from $3, microseconds as
# ${EPOCHREALTIME/./}) to reading the line, which adds xdotool's start and the
# wake-up of this script.
qv_key_command() {
  local started=${3:-} pid pressed done_ms
  qv_follow_log
  [[ -n "$started" ]] || started=${EPOCHREALTIME/./}
  xdotool windowfocus "$main" key "$1" &
  pid=$!
  qv_await_line "Menu action $2 by a key pressed at "
  QV_OUTSIDE_MS=$(( (${EPOCHREALTIME/./} - started) / 1000 ))
  wait "$pid" || qv_fail "xdotool could not press $1"
  qv_unfollow_log
  pressed=$(sed 's/.* by a key pressed at \([0-9]*\) ms: .*/\1/' <<<"$QV_LINE")
  done_ms=$(sed 's/.*, done after \([0-9]*\) ms$/\1/' <<<"$QV_LINE")
  [[ "$pressed$done_ms" =~ ^[0-9]+$ ]] || qv_fail "cannot read the times of: $QV_LINE"
  QV_KEY_PRESSED=$pressed
  QV_KEY_DONE=$(( pressed + done_ms ))
}
