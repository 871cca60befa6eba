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
sleep 1

# The text area starts at the top left of the board area (below the menu bar
# and the tab strip); its lines are $lh pixels apart; its text starts 14
# pixels in from the window's left edge.
top=43 lh=19
line_y() { echo $((top + ($1 - 1) * lh + lh / 2)); }

# Presses a key for a tenth of a second (the editor sees keys held, once a frame).
hold() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; sleep 0.1; }

# Seconds since the epoch, with fractions.
now() { date +%s.%N; }

# ---- Down onto a shorter line, two Backspaces ------------------------------------------------
# A click far right of line 2 puts the caret at its end (column 17); Down
# keeps that column on line 3 ("end").
qv_at 600 "$(line_y 2)"
hold Down
hold BackSpace
hold BackSpace
sleep 1.5   # the next edit takes a snapshot of its own

# ---- undo after a second of typing, then Backspace ---------------------------------------------
# The caret at the start of line 5; a first character alone, more typing
# that ends after the second snapshot (a second after the first character),
# then undo before a third one could follow.
qv_at 16 "$(line_y 5)"
xdotool type "a"
start=$(now)
sleep 0.3
xdotool type --delay 100 "bcdefg"
while awk -v s="$start" -v n="$(now)" 'BEGIN { exit !(n - s < 1.4) }'; do sleep 0.05; done
xdotool key ctrl+z
late=$(awk -v s="$start" -v n="$(now)" 'BEGIN { print (n - s > 1.9) ? 1 : 0 }')
[[ "$late" == 0 ]] || echo "note: the undo came late (the machine is busy)" >&2
sleep 0.5
hold BackSpace
sleep 0.5

# ---- typing over a circuit tab that is closed with Ctrl+F4 -------------------------------------
xdotool windowfocus "$main" key ctrl+n
qv_wait_log "Add new board"
sleep 0.5
xdotool type --delay 30 "kkkk"
xdotool key ctrl+F4
sleep 1.5
qv_wait_window "typing.lua" 5 >/dev/null || qv_fail "the script's tab is not current after closing the circuit tab"

# ---- the saved script ------------------------------------------------------------------------------
before=$(stat -c %Y.%s "$script")
xdotool windowfocus "$main" key ctrl+s
for i in $(seq 1 30); do [[ $(stat -c %Y.%s "$script") != "$before" ]] && break; sleep 0.1; done
sleep 0.3
expected=$'function a()\r\n  local value = 1\r\ne\r\nfunction update()\r\n  return 1\r\nend\r\n'
actual=$(cat "$script"; echo .)
actual=${actual%.}
if [[ "$actual" != "$expected" ]]; then
  qv_fail "the saved script differs from the expected lines:
$(tr -d '\r' <"$script")"
fi
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "script_typing: ok"
