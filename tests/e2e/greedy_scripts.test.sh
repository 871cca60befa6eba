# A board whose carried scripts loop for ever and take all the memory they
# can opens beside a board with a blinking lamp: the program answers Ctrl+N
# within 2 s, and back on the first tab the lamp still blinks.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_open_beside_blinker greedy greedy_scripts_board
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
