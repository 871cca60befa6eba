# The script tab: File > New script shows the template, highlighted; an error
# typed into it shows its line in the status line; fixed, imported under a
# name through the button, the new type is in the device chooser, and placed
# between two switches and two lamps it swaps its inputs; the script is
# closed and opened again; a change is undone and redone.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
out="$QV_E2E_DIR/quorvex.out"
qv_start_x
qv_launch quorvex
main=$(qv_wait_window "quorvex" 20) || qv_fail "no main window: $(cat "$out")"
# At the left edge of the screen, so that the device chooser leaves the board free.
read -r wx wy < <(qv_move_window "$main" 0 0) || qv_fail "the main window did not move"

# The text area starts at the top left of the board area (below the menu bar
# and the tab strip); its lines are $lh pixels apart; the editor's buttons lie
# along the bottom of the board area.
top=43 lh=19 buttons=598 import_x=400
# The new type (4 x 3 tiles) placed at 100,160 has its inputs at x 60 and its
# outputs at x 140, on the rows 160 and 180.
in_x=60 out_x=140

# Colour statistics of a part of the main window: how many pixels have
# colour $2 (within 10%) in the rectangle $3 (WxH+X+Y, window coordinates).
pixels_of() {
  local shot="$QV_E2E_DIR/$1.png" geo=$3
  qv_screenshot "$shot"
  local w=${geo%%x*} rest=${geo#*x}
  local h=${rest%%+*} xy=${rest#*+}
  local x=${xy%%+*} y=${xy#*+}
  convert "$shot" -crop "${w}x${h}+$((wx + x))+$((wy + y))" +repage -fuzz 10% -fill black +opaque "$2" \
    -fill white -opaque "$2" -format "%[fx:round(mean*w*h)]" info:
}

# ---- a new script ------------------------------------------------------------------------
xdotool windowfocus "$main" key ctrl+l
qv_wait_log "Create new lua thing"
qv_wait_log "Script test passed"
# "function" on line 4 is a keyword of the highlighter, drawn in its colour
# once the highlighting (which runs in slices, frame by frame) got there.
for i in $(seq 1 50); do
  keyword=$(pixels_of new 'rgb(0,0,120)' "70x${lh}+4+$((top + 3 * lh))")
  (( keyword > 20 )) && break
  sleep 0.2
done
(( keyword > 20 )) || qv_fail "the template is not highlighted ($keyword keyword pixels): $(tail -n 20 "$out")"
plain=$(pixels_of new 'rgb(0,0,120)' "200x${lh}+4+$((top + 1 * lh))")
(( plain < 5 )) || qv_fail "an empty line shows keyword colour ($plain)"

# ---- an error and its line -----------------------------------------------------------------
# Line 2 is empty: a click there puts the caret on it. The editor takes
# clicks, keys and characters in the order they come, one a frame.
qv_at 300 $((top + lh + lh / 2))
xdotool type --delay 40 "x = = 1"
qv_wait_log "Script test failed (line 2): unexpected symbol near '='"
# The status line shows the error with its red sign before the text (drawn in
# one of the next frames; a busy machine may take a few seconds); the text,
# which names the line, is centred, so the sign is looked for in the left
# part of the status button.
for i in $(seq 1 40); do
  qv_screenshot "$QV_E2E_DIR/error.png"
  red=$(convert "$QV_E2E_DIR/error.png" -crop 160x16+$((wx + 4))+$((wy + buttons - 8)) +repage \
    -fx "r > g + 0.25 ? 1 : 0" -format "%[fx:round(mean*w*h)]" info:)
  (( red > 40 )) && break
  sleep 0.25
done
(( red > 40 )) || qv_fail "the status line shows no error sign ($red red pixels): $(tail -n 20 "$out")"
xdotool key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
qv_wait_log "Script test passed" 2

# ---- import under a name -------------------------------------------------------------------------
qv_at "$import_x" "$buttons"
notice=$(qv_wait_notice) || qv_fail "no notice asking for a name: $(tail -n 20 "$out")"
qv_wait_focus "$notice" || qv_fail "the notice did not take the focus: $(tail -n 20 "$out")"
eval "$(xdotool getwindowgeometry --shell "$notice")"
xdotool mousemove $((X + 347)) $((Y + 140)) click 1
dialog=$(qv_wait_window "Save as" 10) || qv_fail "no save dialog"
qv_wait_focus "$dialog" || qv_fail "the save dialog did not take the focus"
script="$QV_STAGE_DIR/scripts/swapper.lua"
xdotool type --delay 20 "$script"
xdotool key Return
qv_wait_log "Reloaded lua script ($script)"
[[ -s "$script" ]] || qv_fail "the script was not saved"
grep -q $'^function update(in1,in2)  -- You have as many parameters as the device type has inputs\r$' "$script" ||
  qv_fail "the saved script lacks the template's lines"
qv_wait_window "swapper.lua" 10 >/dev/null || qv_fail "the tab is not named after the script"

# ---- the new type on a board -----------------------------------------------------------------------
xdotool windowfocus "$main" key ctrl+n
qv_wait_log "Add new board"

qv_place "toggle" 20 160
qv_place "toggle" 20 220
qv_place "Unnamed" 100 160
qv_place "LED" 200 160
qv_place "LED" 200 220
qv_screenshot "$QV_E2E_DIR/placed.png"
# Wires: switch 1 -> input 1, switch 2 -> input 2, output 1 -> upper lamp, output 2 -> lower lamp.
# The wire tool's key and the clicks are taken in the order they come: each
# wire is waited for in the log.
xdotool key F2
qv_at 40 160; qv_at "$in_x" 160
qv_wait_log "set wire" 1
qv_at 40 220; qv_at "$in_x" 180
qv_wait_log "set wire" 2
qv_at "$out_x" 160; qv_at 180 160
qv_wait_log "set wire" 3
qv_at "$out_x" 180; qv_at 180 220
qv_wait_log "set wire" 4
# Back to the hand tool; the clicks on the switches come after the key and
# are taken after it.
xdotool key Escape
qv_screenshot "$QV_E2E_DIR/wired.png"
dark=$(qv_brightness dark 200 160)
qv_at 20 160
qv_wait_lamp 1 200 220 "the first switch (the lower lamp)"
qv_wait_lamp 0 200 160 "the first switch (the upper lamp)"
qv_at 20 160
qv_at 20 220
qv_wait_lamp 1 200 160 "the second switch (the upper lamp)"
qv_wait_lamp 0 200 220 "the second switch (the lower lamp)"
grep -qF "Error in lua device" "$out" && qv_fail "the script reported errors: $(grep -F "Error in lua" "$out")"

# ---- closed and opened again ------------------------------------------------------------------------
# The script's tab is the first: a click on it, then File > Close tab (Ctrl+F4).
qv_at 100 30
qv_wait_window "swapper.lua" 20 >/dev/null || qv_fail "the script's tab did not come up: $(tail -n 20 "$out")"
xdotool windowfocus "$main" key ctrl+F4
for i in $(seq 1 100); do [[ "$(xdotool getwindowname "$main")" != *swapper.lua* ]] && break; sleep 0.1; done
[[ "$(xdotool getwindowname "$main")" != *swapper.lua* ]] || qv_fail "the script's tab did not close: $(tail -n 20 "$out")"
qv_open_through_dialog "$script"
qv_wait_log "Try to open txt file '$script'"
qv_wait_window "swapper.lua" 20 >/dev/null || qv_fail "the script's tab is not current: $(tail -n 20 "$out")"
xdotool windowfocus "$main"
qv_wait_focus "$main" || qv_fail "the main window did not take the focus"

# ---- undo and redo ----------------------------------------------------------------------------------------
# Line 2 of the script as saved (a new file renamed over the old one).
saved_line2() {
  local before i
  before=$(stat -c '%i %y' "$script")
  xdotool windowfocus "$main" key ctrl+s
  for i in $(seq 1 100); do [[ $(stat -c '%i %y' "$script") != "$before" ]] && break; sleep 0.1; done
  [[ $(stat -c '%i %y' "$script") != "$before" ]] || qv_fail "the script was not saved: $(tail -n 20 "$out")"
  sed -n 2p "$script" | tr -d '\r'
}
# The script as saved, with line 2 replaced by $1.
with_line2() { tr -d '\r' <"$script" | sed "2s/.*/$1/"; }
# The typing, then a "2" that comes more than a second after it, so that it
# is an undo step of its own.
qv_at 300 $((top + lh + lh / 2))
xdotool type --delay 40 "local undone = 1"
qv_wait_kept_text "$(with_line2 "local undone = 1")"
qv_wait_snapshot_spacing
taken=$(qv_text_snapshots | wc -l)
xdotool type --delay 40 "2"
qv_wait_text_snapshots $((taken + 1))
qv_screenshot "$QV_E2E_DIR/typed.png"
xdotool key ctrl+z
qv_wait_caret_log 1
qv_screenshot "$QV_E2E_DIR/undone.png"
line=$(saved_line2)
[[ "$line" != "local undone = 12" ]] || qv_fail "undo changed nothing: $line"
xdotool key ctrl+y
qv_wait_caret_log 2
qv_screenshot "$QV_E2E_DIR/redone.png"
line=$(saved_line2)
[[ "$line" == "local undone = 12" ]] || qv_fail "redo did not bring the typing back: $line"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "script_editor: ok"
