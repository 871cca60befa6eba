# A board whose carried script fails in every step with error texts of 1 MiB
# (eight different ones) opens beside a board with a blinking lamp: the error
# lines reach the log and its console cut short, the program answers Ctrl+N
# within 2 s, and back on the first tab the lamp still blinks.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_open_beside_blinker shouting error_text_board
qv_wait_log "Error in lua device" 8
# No line of the log holds the whole text.
longest=$(awk '{ if (length($0) > n) n = length($0) } END { print n + 0 }' "$out")
(( longest < 8192 )) || qv_fail "a log line of $longest characters"

qv_expect_quick_new_board

qv_close_error_console
qv_first_tab blinker.qvx2
qv_expect_blinking after "back on the first tab"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "error_texts: ok (Ctrl+N answered after $QV_NEW_BOARD_MS ms, longest log line $longest characters)"
