# A board of eight carried types, each of whose updates runs a second, far
# past a call's time, in two calls of three, opens beside a board with a
# blinking lamp: the first key after its window shows (Ctrl+N) is answered
# within 2 s; back on its tab all eight types are stopped in the end, and on
# the first tab the lamp still blinks.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_open_beside_blinker slow greedy_scripts_board slow
shown=$(date +%s%N)
qv_expect_quick_new_board "$shown"

# Only the current board runs: on the slow board's tab (the second) each
# type runs too long until it is stopped, which it is once.
qv_close_error_console
qv_at 360 30
qv_wait_log "is stopped: it ran too long" 8 60

qv_close_error_console
qv_first_tab blinker.qvx2
qv_expect_blinking after "back on the first tab"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "slow_types: ok (Ctrl+N answered $QV_NEW_BOARD_MS ms after the board showed)"
