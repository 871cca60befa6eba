# A board survives a crash: quorvex is killed with SIGKILL while a changed
# board is open; the next start asks to restore it, "yes" brings it back
# unsaved ("*" in the title) and looking as it did. Then the help window, the
# console (Ctrl+Alt+C, where "help" lists the commands), a notice and the
# about window.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage

qv_start_editor left

# The board part of a screenshot of the main window, without the animated
# logo in the corner and the frame rate: $QV_E2E_DIR/$1.png is taken and its
# board part kept as $QV_E2E_DIR/board_$1.png.
board_shot() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main")"
  qv_screenshot "$QV_E2E_DIR/$1.png"
  convert "$QV_E2E_DIR/$1.png" -crop "$((WIDTH - 200))x$((HEIGHT - 160))+${X}+$((Y + 60))" +repage "$QV_E2E_DIR/board_$1.png"
}
# How many pixels of two board parts differ by more than 10%.
board_diff() {
  compare -metric AE -fuzz 10% "$QV_E2E_DIR/board_$1.png" "$QV_E2E_DIR/board_$2.png" null: 2>&1 || true
}
qv_place "toggle" 60 160
qv_place "LED" 160 160
# Undo and redo: the undo keeps the state with both devices as the newest
# snapshot. (The animated logo in the corner and the frame rate are left out
# of the comparison below.)
xdotool windowfocus "$main" key ctrl+z
for i in $(seq 1 50); do ls "$QV_STAGE_DIR"/history/1/*_undone.tmp >/dev/null 2>&1 && break; sleep 0.1; done
ls "$QV_STAGE_DIR"/history/1/*_undone.tmp >/dev/null 2>&1 || qv_fail "no snapshot of the undo"
xdotool windowfocus "$main" key ctrl+y
qv_wait_log "to load 'history/1/" 2
# Ctrl+M moves the view to the devices: screenshots until the board has moved
# and stands still.
board_shot jump
xdotool windowfocus "$main" key ctrl+m
end=$(( $(date +%s) + 20 )) changed=0
while :; do
  board_shot before
  same=$(board_diff before jump)
  [[ "$same" =~ ^[0-9]+$ ]] && { (( changed )) || (( same > 200 )); } && changed=1
  (( changed )) && [[ "$same" =~ ^[0-9]+$ ]] && (( same == 0 )) && break
  (( $(date +%s) < end )) || qv_fail "the view did not move to the devices: $(tail -n 20 "$out")"
  cp "$QV_E2E_DIR/board_before.png" "$QV_E2E_DIR/board_jump.png"
  sleep 0.2
done
before_title=$(xdotool getwindowname "$main")
[[ "$before_title" == *"*"* ]] || qv_fail "the edited board is not marked changed: '$before_title'"
eval "$(xdotool getwindowgeometry --shell "$main")"
size_before="${WIDTH}x${HEIGHT}"

# The crash.
kill -KILL "$QV_PROGRAM_PID"
wait "$QV_PROGRAM_PID" 2>/dev/null || true
QV_PROGRAM_PID=""
ls "$QV_STAGE_DIR"/history/1/*.tmp >/dev/null 2>&1 || qv_fail "the crash left no snapshots"

# The next start asks; Return answers "yes".
out="$QV_E2E_DIR/again.out"
"$QV_STAGE_DIR/quorvex" >"$out" 2>&1 &
QV_PROGRAM_PID=$!
question=$(qv_wait_window "quorvex" 30) || qv_fail "no recovery question: $(cat "$out")"
qv_key_until_log "$question" Return "Restore file: history/1/"
main=$(qv_wait_window '\* - quorvex' 30) || qv_fail "no restored, changed board: $(tail -n 20 "$out")"
qv_wait_log "Started within"
[[ -d "$QV_STAGE_DIR/history/1" ]] && qv_fail "the offered snapshots were not moved away"
ls -d "$QV_STAGE_DIR"/history/recovered-*/1 >/dev/null 2>&1 || qv_fail "the offered snapshots are gone"
grep -q 'history' "$QV_STAGE_DIR/last.hist" 2>/dev/null && qv_fail "a snapshot became a recent file"

qv_move_window "$main" 0 0 >/dev/null || qv_fail "the main window did not move"
xdotool windowsize "$main" "${size_before%x*}" "${size_before#*x}"
for i in $(seq 1 50); do
  eval "$(xdotool getwindowgeometry --shell "$main")"
  [[ "${WIDTH}x${HEIGHT}" == "$size_before" ]] && break
  sleep 0.1
done
[[ "${WIDTH}x${HEIGHT}" == "$size_before" ]] || qv_fail "the main window is ${WIDTH}x${HEIGHT}, not $size_before"
xdotool windowfocus "$main" key ctrl+m
# Screenshots until the board looks as it did (the window redrawn at its size
# and the view moved to the devices).
end=$(( $(date +%s) + 20 ))
while :; do
  board_shot after
  changed=$(board_diff before after)
  [[ "$changed" =~ ^[0-9]+$ ]] && (( changed < 200 )) && break
  (( $(date +%s) < end )) ||
    qv_fail "the restored board does not look as it did ($changed pixels differ; see $QV_E2E_DIR/before.png, after.png)"
  sleep 0.2
done

# Help (F10): our own page in its window.
xdotool windowfocus "$main" key F10
qv_wait_window "Help" 10 >/dev/null || qv_fail "no help window: $(tail -n 20 "$out")"

# The console (Ctrl+Alt+C) takes "help".
qv_console_command "help"
qv_wait_log "  close - hides this console window"
grep -qF ">help" "$QV_STAGE_DIR/debug.txt" || qv_fail "the command is not in debug.txt"
qv_screenshot "$QV_E2E_DIR/console.png"
# A command of the Info menu through the console: the history text in the
# notice window (400 x 160), closed with its "Ok" button.
xdotool type --delay 20 "menuaction 48"
xdotool key Return
qv_wait_log "Succesfull" 2
qv_close_notice

# The about window (F12), modal over the main window.
xdotool windowfocus "$main" key F12
about=$(qv_wait_window "Der Autor" 10) || qv_fail "no about window: $(tail -n 20 "$out")"
eval "$(xdotool getwindowgeometry --shell "$about")"
# Until it is drawn: its middle is no longer the black of a new window.
qv_shot_until about "the about window is not drawn" qv_bright "20x20+$((X + WIDTH / 2 - 10))+$((Y + HEIGHT / 2 - 10))" 0.05
echo "recovery: ok (screenshots in $QV_E2E_DIR)"
