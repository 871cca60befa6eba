# Editing in a script tab keeps lines and caret together: Down onto a shorter
# line and two Backspaces take two characters from that line; an undo after
# more than a second of typing and a Backspace after it work on the restored
# text where its caret was; keys typed over a circuit tab that is closed with
# Ctrl+F4 never reach the script. The saved script has exactly the lines
# these edits give.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
out="$QV_E2E_DIR/quorvex.out"
script="$QV_E2E_DIR/typing.lua"
printf 'function a()\r\n  local value = 1\r\nend\r\nfunction update()\r\n  return 1\r\nend\r\n' >"$script"
qv_start_x
qv_launch quorvex "$script"
main=$(qv_wait_window "typing.lua" 20) || qv_fail "no main window with the script: $(cat "$out")"
read -r wx wy < <(qv_move_window "$main" 0 0) || qv_fail "the main window did not move"
qv_wait_log "Try to open txt file '$script'"
xdotool windowfocus "$main"
qv_wait_focus "$main" || qv_fail "the main window did not take the focus"

# The text area starts at the top left of the board area (below the menu bar
# and the tab strip); its lines are $lh pixels apart; its text starts 14
# pixels in from the window's left edge. The editor takes clicks, keys and
# characters in the order they come, one a frame.
top=43 lh=19
line_y() { echo $((top + ($1 - 1) * lh + lh / 2)); }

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

# ---- Down onto a shorter line, two Backspaces ------------------------------------------------
# A click far right of line 2 puts the caret at its end (column 17); Down
# keeps that column on line 3 ("end").
qv_at 600 "$(line_y 2)"
xdotool key Down BackSpace BackSpace
qv_wait_kept_text $'function a()\n  local value = 1\ne\nfunction update()\n  return 1\nend'
qv_wait_snapshot_spacing

# ---- undo after a second of typing, then Backspace ---------------------------------------------
# The caret after the indent of line 5; a first character alone (its own
# snapshot); more than a second later a second one, which takes the second
# snapshot (of the text with the first character); then undo, with no edit
# between that could take a third one (however slow the frames): the text
# with the first character comes back, its caret after that character,
# where the Backspace takes it away again.
qv_at 16 "$(line_y 5)"
taken=$(qv_text_snapshots | wc -l)
xdotool type "a"
qv_wait_text_snapshots $((taken + 1))
qv_wait_snapshot_spacing
xdotool type "b"
qv_wait_text_snapshots $((taken + 2))
xdotool key ctrl+z
qv_wait_caret_log 1
xdotool key BackSpace
qv_wait_kept_text $'function a()\n  local value = 1\ne\nfunction update()\n  return 1\nend'

# ---- typing over a circuit tab that is closed with Ctrl+F4 -------------------------------------
xdotool windowfocus "$main" key ctrl+n
qv_wait_log "Add new board"
for i in $(seq 1 100); do [[ "$(xdotool getwindowname "$main")" != *typing.lua* ]] && break; sleep 0.1; done
[[ "$(xdotool getwindowname "$main")" != *typing.lua* ]] || qv_fail "the new board's tab is not current"
xdotool type --delay 30 "kkkk"
xdotool key ctrl+F4
qv_wait_window "typing.lua" 20 >/dev/null || qv_fail "the script's tab is not current after closing the circuit tab"

# ---- the saved script ------------------------------------------------------------------------------
# Saving writes a new file and renames it over the old one.
before=$(stat -c '%i %y' "$script")
xdotool windowfocus "$main" key ctrl+s
for i in $(seq 1 100); do [[ $(stat -c '%i %y' "$script") != "$before" ]] && break; sleep 0.1; done
[[ $(stat -c '%i %y' "$script") != "$before" ]] || qv_fail "the script was not saved: $(tail -n 20 "$out")"
expected=$'function a()\r\n  local value = 1\r\ne\r\nfunction update()\r\n  return 1\r\nend\r\n'
actual=$(cat "$script"; echo .)
actual=${actual%.}
if [[ "$actual" != "$expected" ]]; then
  qv_fail "the saved script differs from the expected lines:
$(tr -d '\r' <"$script")"
fi
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "script_typing: ok"
