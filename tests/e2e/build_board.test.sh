# Builds a circuit from scratch the way a user does: the device chooser finds
# a toggle switch, an AND gate and a lamp by search, the wire tool joins them,
# a click on the switch lights the lamp. Then the speed window, pause and a
# single step; the board is saved through the save dialog, closed, opened
# again through the open dialog and looks the same; a change and a close
# answer the save question.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
saved="$QV_E2E_DIR/and gate.qvx2"

qv_start_editor

qv_place "toggle" 20 160
qv_place "AND gate" 100 160
qv_place "LED" 160 160

# Wires: switch right -> AND top input, switch bottom -> AND lower input, AND output -> lamp.
xdotool key F2
qv_at 40 160; qv_at 80 160
qv_wait_log "set wire" 1
qv_at 20 180; qv_at 80 180
qv_wait_log "set wire" 2
qv_at 120 160; qv_at 140 160
qv_wait_log "set wire" 3
xdotool key Escape
dark=$(qv_brightness dark 160 160)
qv_at 20 160   # the switch
for i in $(seq 1 20); do
  lit=$(qv_brightness lit 160 160)
  awk -v d="$dark" -v l="$lit" 'BEGIN { exit !(l > d + 0.15) }' && break
  sleep 0.2
done
awk -v d="$dark" -v l="$lit" 'BEGIN { exit !(l > d + 0.15) }' \
  || qv_fail "the lamp did not light (brightness $dark -> $lit)"

# A right click on the lamp opens its context menu; Escape closes it.
xdotool mousemove $((wx + 160)) $((wy + 160)) click 3
for i in $(seq 1 15); do
  sleep 0.2
  qv_screenshot "$QV_E2E_DIR/menu.png"
  shown=$(compare -metric AE -fuzz 10% "$QV_E2E_DIR/lit.png" "$QV_E2E_DIR/menu.png" null: 2>&1 || true)
  [[ "$shown" =~ ^[0-9]+$ ]] && (( shown > 2000 )) && break
done
[[ "$shown" =~ ^[0-9]+$ ]] && (( shown > 2000 )) || qv_fail "no context menu on the lamp ($shown pixels changed)"
xdotool key Escape

# Speed window: one step faster on its slider.
xdotool key ctrl+g
speed=$(qv_wait_window "simulation speed" 10) || qv_fail "no speed window"
qv_wait_focus "$speed" || qv_fail "the speed window did not take the focus: $(tail -n 20 "$out")"
read -r sx sy < <(qv_window_pos "$speed")
xdotool mousemove $((sx + 200)) $((sy + 45)) click 1
xdotool key Right
# Out of the way of the pictures below (there is no window manager to close it;
# it ends when its board is closed).
qv_move_window "$speed" 870 710 >/dev/null || qv_fail "the speed window did not move"
xdotool windowfocus "$main" key ctrl+p
qv_wait_log "Activated pause"
xdotool key ctrl+shift+p
qv_wait_log "Done one step"
xdotool key ctrl+p
qv_wait_log "Deactivated pause"

# The board area only (below the tab strip, left of the frame-rate text).
crop="560x400+$((wx + 10))+$((wy + 60))"

# Save through the save dialog, with the devices in the middle of the view
# (where opening a board puts them) once the view shows them there.
qv_screenshot "$QV_E2E_DIR/uncentred.png"
xdotool key ctrl+m
qv_wait_redrawn centred 10 60 560 400 uncentred "Ctrl+M"
before="$QV_E2E_DIR/before.png"
cp "$QV_E2E_DIR/centred.png" "$before"
qv_save_as "$saved"

# Close it and open it again through the open dialog: the same picture.
xdotool windowfocus "$main" key ctrl+F4
qv_open_through_dialog "$saved"
qv_wait_window "and gate.qvx2" 10 >/dev/null || qv_fail "the saved board did not open: $(tail -n 20 "$out")"
qv_wait_greeting_gone
after="$QV_E2E_DIR/after.png"
qv_screenshot "$after"
differ=$(compare -metric AE -fuzz 10% "$before[$crop]" "$after[$crop]" null: 2>&1 || true)
[[ "$differ" =~ ^[0-9]+$ ]] || qv_fail "cannot compare the pictures: $differ"
(( differ < 200 )) || qv_fail "the reopened board looks different ($differ pixels)"

# One more switch (a change), close the tab and answer the save question with Yes.
qv_place "toggle" 20 420
size_before=$(stat -c %s "$saved")
qv_answer_question ctrl+F4 Return
for i in $(seq 1 300); do [[ $(stat -c %s "$saved") != "$size_before" ]] && break; sleep 0.1; done
[[ $(stat -c %s "$saved") != "$size_before" ]] || qv_fail "answering the save question did not save"

xdotool windowfocus "$main" key alt+F4 2>/dev/null || kill "$QV_PROGRAM_PID"
qv_wait_exit 20 || qv_fail "quorvex did not end"
grep -qF "Changed simulationspeed to 2" "$out" || qv_fail "the speed window did not set speed 2: $(tail -n 20 "$out")"
echo "build_board: ok"
