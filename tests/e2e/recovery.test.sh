# A board survives a crash: quorvex is killed with SIGKILL while a changed
# board is open; the next start asks to restore it, "yes" brings it back
# unsaved ("*" in the title) and looking as it did. Then the help window, the
# console (Ctrl+Alt+C, where "help" lists the commands), a notice and the
# about window.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage

qv_start_editor left
qv_place "toggle" 60 160
qv_place "LED" 160 160
# Undo and redo: the undo keeps the state with both devices as the newest
# snapshot. (The animated logo in the corner and the frame rate are left out
# of the comparison below.)
xdotool windowfocus "$main" key ctrl+z
for i in $(seq 1 50); do ls "$QV_STAGE_DIR"/history/1/*_undone.tmp >/dev/null 2>&1 && break; sleep 0.1; done
ls "$QV_STAGE_DIR"/history/1/*_undone.tmp >/dev/null 2>&1 || qv_fail "no snapshot of the undo"
xdotool windowfocus "$main" key ctrl+y
sleep 0.5
xdotool windowfocus "$main" key ctrl+m
sleep 1
before_title=$(xdotool getwindowname "$main")
[[ "$before_title" == *"*"* ]] || qv_fail "the edited board is not marked changed: '$before_title'"
eval "$(xdotool getwindowgeometry --shell "$main")"
size_before="${WIDTH}x${HEIGHT}"
qv_screenshot "$QV_E2E_DIR/before.png"
convert "$QV_E2E_DIR/before.png" -crop "$((WIDTH - 200))x$((HEIGHT - 160))+${X}+$((Y + 60))" +repage "$QV_E2E_DIR/board_before.png"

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
sleep 1
xdotool windowfocus "$question" key Return
qv_wait_log "Restore file: history/1/"
main=$(qv_wait_window '\* - quorvex' 30) || qv_fail "no restored, changed board: $(tail -n 20 "$out")"
qv_wait_log "Started within"
[[ -d "$QV_STAGE_DIR/history/1" ]] && qv_fail "the offered snapshots were not moved away"
ls -d "$QV_STAGE_DIR"/history/recovered-*/1 >/dev/null 2>&1 || qv_fail "the offered snapshots are gone"
grep -q 'history' "$QV_STAGE_DIR/last.hist" 2>/dev/null && qv_fail "a snapshot became a recent file"

xdotool windowmove "$main" 0 0
xdotool windowsize "$main" "${size_before%x*}" "${size_before#*x}"
sleep 0.5
xdotool windowfocus "$main" key ctrl+m
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"
qv_screenshot "$QV_E2E_DIR/after.png"
convert "$QV_E2E_DIR/after.png" -crop "$((WIDTH - 200))x$((HEIGHT - 160))+${X}+$((Y + 60))" +repage "$QV_E2E_DIR/board_after.png"
changed=$(compare -metric AE -fuzz 10% "$QV_E2E_DIR/board_before.png" "$QV_E2E_DIR/board_after.png" null: 2>&1 || true)
[[ "$changed" =~ ^[0-9]+$ ]] && (( changed < 200 )) ||
  qv_fail "the restored board does not look as it did ($changed pixels differ; see $QV_E2E_DIR/before.png, after.png)"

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
notice=$(qv_wait_notice) || qv_fail "no notice window: $(tail -n 20 "$out")"
sleep 1
qv_screenshot "$QV_E2E_DIR/notice.png"
eval "$(xdotool getwindowgeometry --shell "$notice")"
xdotool mousemove $((X + 347)) $((Y + 140)) click 1
for i in $(seq 1 50); do xdotool getwindowname "$notice" >/dev/null 2>&1 || break; sleep 0.1; done
xdotool getwindowname "$notice" >/dev/null 2>&1 && qv_fail "the notice did not close"

# The about window (F12), modal over the main window.
xdotool windowfocus "$main" key F12
qv_wait_window "Der Autor" 10 >/dev/null || qv_fail "no about window: $(tail -n 20 "$out")"
sleep 0.5
qv_screenshot "$QV_E2E_DIR/about.png"
echo "recovery: ok (screenshots in $QV_E2E_DIR)"
