# A board whose carried scripts hand library functions inputs that Lua's own
# would work on for seconds in one call (os.date with a long format in four
# types, string.format with many costly conversions or a long text to quote,
# tonumber of a long text) opens beside a board with a blinking lamp: Ctrl+N
# is answered within 2 s, the refusals are logged and the lamp keeps blinking.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_open_beside_blinker library greedy_scripts_board library
qv_expect_quick_new_board
qv_wait_log "format longer than 256 bytes"
qv_wait_log "more than 256 conversions"
qv_wait_log "more than 65536 bytes to quote"

qv_close_error_console
# Back on the first tab (the tab strip's first tab), the lamp blinks on.
qv_first_tab blinker.qvx2
qv_expect_blinking after "back on the first tab"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "library_scripts: ok (Ctrl+N answered after $QV_NEW_BOARD_MS ms)"
