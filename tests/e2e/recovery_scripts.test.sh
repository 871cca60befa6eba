# Script tabs survive a crash. A named script with two typed lines beside a
# changed board: quorvex is killed with SIGKILL, the next start asks, "yes"
# brings both back, and Save writes the script where it was, byte for byte
# as typed. Then only a new, unnamed script tab is open (the saved script and
# the board, closed with "No", leave nothing behind): killed again, the start
# asks, and the restored tab saves exactly the text that was on the screen.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
script="$QV_E2E_DIR/named.lua"
printf 'function a()\r\n\r\nend\r\n' >"$script"

# The text area starts at the top left of the board area (below the menu bar
# and the tab strip); its lines are $lh pixels apart.
top=43 lh=19
line_y() { echo $((top + ($1 - 1) * lh + lh / 2)); }
# Types two lines at the start of line $1 of the current script tab: the
# editor takes the click, the keys and the characters in the order they come.
type_two_lines() {
  xdotool windowfocus "$main"
  qv_wait_focus "$main" || qv_fail "the main window did not take the focus"
  qv_at 300 "$(line_y "$1")"
  xdotool type --delay 40 "x = 1"
  xdotool key Return
  xdotool type --delay 40 "y = 2"
}
# Waits until the history folder $1 holds a script snapshot with "y = 2" in
# it, the note of the script's file name (if any) was written after it, and
# no write is under way there (the temporary file of a write, its name
# starting with a dot, is gone): the crash comes after the typing was kept.
wait_typed_snapshot() {
  local i kept note ready
  for i in $(seq 1 100); do
    kept=$(grep -l "y = 2" "$1"/lua_*.tmp 2>/dev/null | head -n 1 || true)
    ready=0
    if [[ -n "$kept" ]] && ! ls -A "$1" | grep -q '^\.'; then
      ready=1
      for note in "$1"/lua_*.name; do [[ -e "$note" && ! "$note" -nt "$kept" ]] && ready=0; done
    fi
    (( ready )) && return 0
    sleep 0.1
  done
  qv_fail "the typed lines never reached the history folder: $(ls -A "$1")"
}
# Kills the program (a crash) and starts it again; "yes" to the recovery
# question, which brings back $2 tabs.
crash_and_restore() {
  kill -KILL "$QV_PROGRAM_PID"
  wait "$QV_PROGRAM_PID" 2>/dev/null || true
  QV_PROGRAM_PID=""
  qv_start_asked "again$1"
  qv_restore_all "$2"
  read -r wx wy < <(qv_move_window "$main" 0 0) || qv_fail "the main window did not move"
}
# Waits until file $1 was written after the stamp $2 (stat %Y.%s).
wait_written() {
  local i
  for i in $(seq 1 50); do [[ -s "$1" && $(stat -c %Y.%s "$1") != "$2" ]] && return 0; sleep 0.1; done
  qv_fail "'$1' was not written: $(tail -n 20 "$out")"
}

# ---- a changed board and a named script with two typed lines -------------------------------
qv_start_editor left
qv_place "toggle" 60 160
qv_open_through_dialog "$script"
qv_wait_log "Try to open txt file '$script'"
qv_wait_window "named.lua" 20 >/dev/null || qv_fail "the script's tab is not current: $(tail -n 20 "$out")"
type_two_lines 2
wait_typed_snapshot "$QV_STAGE_DIR/history/1"

crash_and_restore 1 2
(( $(grep -c "Restore file: history/1/" "$out") == 2 )) || qv_fail "not both tabs restored: $(grep Restore "$out")"
grep -q "Restore file: history/1/lua_" "$out" || qv_fail "the script tab was not restored"
title=$(xdotool getwindowname "$main")
[[ "$title" == *"named.lua"*"*"* ]] || qv_fail "the restored script is not current, named and changed: '$title'"
stamp=$(stat -c %Y.%s "$script")
xdotool windowfocus "$main" key ctrl+s
wait_written "$script" "$stamp"
expected=$'function a()\r\nx = 1\r\ny = 2\r\nend\r\n'
actual=$(cat "$script"; echo .)
[[ "${actual%.}" == "$expected" ]] || qv_fail "the saved script differs: $(od -c "$script" | head)"

# ---- only a new, unnamed script tab -------------------------------------------------------------------
# The saved script closes without a question; the board closes with "No".
xdotool windowfocus "$main" key ctrl+F4
for i in $(seq 1 100); do [[ "$(xdotool getwindowname "$main")" != *named.lua* ]] && break; sleep 0.1; done
[[ "$(xdotool getwindowname "$main")" != *named.lua* ]] || qv_fail "the saved script did not close: $(tail -n 20 "$out")"
qv_answer_question ctrl+F4 alt+n
qv_wait_log "without saving"
xdotool windowfocus "$main" key ctrl+l
qv_wait_log "Create new lua thing"
type_two_lines 2
own=$(ls -d "$QV_STAGE_DIR"/history/[0-9]* | head -n 1)
wait_typed_snapshot "$own"
ls "$own" | grep -v '^lua_\|run.lock' && qv_fail "a closed tab left snapshots behind"

crash_and_restore 2 1
(( $(grep -c "Restore file:" "$out") == 1 )) || qv_fail "not just the script restored: $(grep Restore "$out")"
# The newest snapshot of the script (its text follows the caret's 16 bytes).
snapshot=$(ls "$QV_STAGE_DIR"/history/recovered-*/*/lua_*"_current state.tmp" | tail -n 1)
tail -c +17 "$snapshot" >"$QV_E2E_DIR/expected.lua"
grep -q $'^x = 1\r$' "$QV_E2E_DIR/expected.lua" && grep -q $'^y = 2\r$' "$QV_E2E_DIR/expected.lua" ||
  qv_fail "the snapshot lacks the typed lines: $(cat "$QV_E2E_DIR/expected.lua")"
saved="$QV_E2E_DIR/unnamed.lua"
xdotool windowfocus "$main" key ctrl+s
dialog=$(qv_wait_window "Save as" 10) || qv_fail "no save dialog for the unnamed script"
qv_wait_focus "$dialog" || qv_fail "the save dialog did not take the focus"
xdotool type --delay 20 "$saved"
xdotool key Return
wait_written "$saved" "none"
cmp "$saved" "$QV_E2E_DIR/expected.lua" || qv_fail "the saved script differs from the typed text"
echo "recovery_scripts: ok"
