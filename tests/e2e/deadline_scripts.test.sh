# A board whose carried script compares two 1 MiB texts for ever (each
# comparison one costly instruction) opens beside a board with a blinking
# lamp: Ctrl+N is answered within 2 s and the lamp keeps blinking.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
tests_dir=$(dirname "$QV_BOARD_NETS")
cp "$(dirname "$QV_E2E_LIB")/data/blinker.qvx2" "$QV_E2E_DIR/blinker.qvx2"
comparing="$QV_E2E_DIR/comparing.qvx2"
"$tests_dir/greedy_scripts_board" "$comparing" comparing || qv_fail "cannot write the comparing board"
out="$QV_E2E_DIR/quorvex.out"

qv_start_x
qv_launch quorvex "$QV_E2E_DIR/blinker.qvx2"
main=$(qv_wait_window "blinker.qvx2" 20) || qv_fail "no window for the board: $(cat "$out")"
read -r wx wy < <(qv_window_pos "$main")
sleep 2.5   # the new board's greeting picture fades out
qv_expect_blinking before "before the comparing board"

qv_open_through_dialog "$comparing"
qv_wait_window "comparing.qvx2" 20 >/dev/null || qv_fail "the comparing board did not open: $(tail -n 20 "$out")"
started=$(date +%s%N)
xdotool windowfocus "$main" key ctrl+n
qv_wait_log "Add new board"
took=$(( ($(date +%s%N) - started) / 1000000 ))
(( took < 2000 )) || qv_fail "the program answered Ctrl+N after $took ms"
qv_wait_log "script ran too long"

# The error lines opened the log console: its "close" command hides it again.
if console=$(qv_wait_window "Console" 5); then
  read -r cx cy < <(qv_window_pos "$console")
  xdotool mousemove $((cx + 100)) $((cy + 287)) click 1
  sleep 0.3
  xdotool type --delay 20 "close"
  xdotool key Return
  sleep 0.5
fi
qv_at 100 30
sleep 1
qv_expect_blinking after "back on the first tab"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "deadline_scripts: ok (Ctrl+N answered after $took ms)"
