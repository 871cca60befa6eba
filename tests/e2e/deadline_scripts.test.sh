# A board whose carried script compares two 1 MiB texts for ever (each
# comparison one costly instruction) opens beside a board with a blinking
# lamp: Ctrl+N is answered within 2 s and the lamp keeps blinking.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_open_beside_blinker comparing greedy_scripts_board comparing
qv_expect_quick_new_board
qv_wait_log "script ran too long"

qv_close_error_console
# Back on the first tab (the tab strip's first tab), the lamp blinks on.
qv_first_tab blinker.qvx2
qv_expect_blinking after "back on the first tab"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "deadline_scripts: ok (Ctrl+N answered after $QV_NEW_BOARD_MS ms)"
