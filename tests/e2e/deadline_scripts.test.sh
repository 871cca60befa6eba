# Boards whose carried scripts try to outrun the call deadline: one compares
# two 1 MiB texts for ever beside a board with a blinking lamp (Ctrl+N is
# answered within 2 s, the lamp keeps blinking), and one of 8 types that each
# run too long in two calls of three answers its first key within 2 s.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
tests_dir=$(dirname "$QV_BOARD_NETS")
cp "$(dirname "$QV_E2E_LIB")/data/blinker.qvx2" "$QV_E2E_DIR/blinker.qvx2"
comparing="$QV_E2E_DIR/comparing.qvx2"
timeouts="$QV_E2E_DIR/timeouts.qvx2"
"$tests_dir/greedy_scripts_board" "$comparing" comparing || qv_fail "cannot write the comparing board"
"$tests_dir/greedy_scripts_board" "$timeouts" timeouts || qv_fail "cannot write the timeouts board"
out="$QV_E2E_DIR/quorvex.out"

# Ctrl+N on window $1, answered within 2 s; $2 names the moment.
answers_new_board() {
  local before started took
  before=$(grep -cF "Add new board" "$out" || true)
  started=$(date +%s%N)
  xdotool windowfocus "$1" key ctrl+n
  qv_wait_log "Add new board" $((before + 1))
  took=$(( ($(date +%s%N) - started) / 1000000 ))
  (( took < 2000 )) || qv_fail "the program answered Ctrl+N $2 after $took ms"
  echo "Ctrl+N $2 answered after $took ms"
}

qv_start_x
qv_launch quorvex "$QV_E2E_DIR/blinker.qvx2"
main=$(qv_wait_window "blinker.qvx2" 20) || qv_fail "no window for the board: $(cat "$out")"
read -r wx wy < <(qv_window_pos "$main")
sleep 2.5   # the new board's greeting picture fades out
qv_expect_blinking before "before the comparing board"

qv_open_through_dialog "$comparing"
qv_wait_window "comparing.qvx2" 20 >/dev/null || qv_fail "the comparing board did not open: $(tail -n 20 "$out")"
answers_new_board "$main" "beside the comparing board"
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
kill "$QV_PROGRAM_PID"
wait "$QV_PROGRAM_PID" 2>/dev/null || true

# The board of late types as the program's first board: the first key after
# its window shows.
QV_PROGRAM_PID=
qv_launch quorvex "$timeouts"
late=$(qv_wait_window "timeouts.qvx2" 20) || qv_fail "no window for the timeouts board: $(tail -n 20 "$out")"
answers_new_board "$late" "on the timeouts board"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "deadline_scripts: ok"
