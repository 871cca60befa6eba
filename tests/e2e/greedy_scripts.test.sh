# A board whose carried scripts loop for ever and take all the memory they
# can opens beside a board with a blinking lamp: the program answers Ctrl+N
# within 2 s, and back on the first tab the lamp still blinks.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
tests_dir=$(dirname "$QV_BOARD_NETS")
greedy="$QV_E2E_DIR/greedy.qvx2"
"$tests_dir/greedy_scripts_board" "$greedy" || qv_fail "cannot write the board"

qv_start_on_blinker

# The greedy board in a second tab, through the open dialog.
qv_open_through_dialog "$greedy"
qv_wait_window "greedy.qvx2" 20 >/dev/null || qv_fail "the greedy board did not open: $(tail -n 20 "$out")"
qv_wait_log "not enough memory"

# Still responsive while its scripts run: a new board within 2 s.
qv_expect_quick_new_board

qv_close_error_console
# Back on the first tab (the tab strip's first tab), the lamp blinks on.
qv_at 100 30
sleep 1
qv_expect_blinking after "back on the first tab"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "greedy_scripts: ok (Ctrl+N answered after $QV_NEW_BOARD_MS ms)"
