# Editing in a script tab keeps lines and caret together: Down onto a shorter
# line and two Backspaces take two characters from that line; an undo after
# more than a second of typing and a Backspace after it work on the restored
# text where its caret was; keys typed over a circuit tab that is closed with
# Ctrl+F4 never reach the script. The saved script has exactly the lines
# these edits give.
source "$QV_E2E_LIB"
qv_start_on_script typing.lua 'function a()\r\n  local value = 1\r\nend\r\nfunction update()\r\n  return 1\r\nend\r\n'

# The text area starts at the top left of the board area (below the menu bar
# and the tab strip); its lines are $lh pixels apart; its text starts 14
# pixels in from the window's left edge. The editor takes clicks, keys and
# characters in the order they come, one a frame.
top=43 lh=19
line_y() { echo $((top + ($1 - 1) * lh + lh / 2)); }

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
