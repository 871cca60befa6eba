# A board whose carried scripts attack the time limit with single operations
# it cannot cut short (comparisons and a sort of the longest texts the caps
# let them make, of digits, of a ligature and of zero bytes, on every call and
# on every 11th; 32 captures at a time interned among 10,000 texts of one
# hash) opens beside a board with a blinking lamp under an American English
# UTF-8 locale: from the board's tab the program answers Ctrl+N within 2 s,
# three times, and the lamp still blinks.
#   QV_STRANGER_LOCALE=C   runs the program under the C locale instead
#   QV_STRANGER_KIND=K     another kind of greedy_scripts_board (texts, spaced,
#                          flood: then Ctrl+N once the flood is made)
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
# The user's collation, where the machine can build the locale.
mkdir -p "$QV_E2E_DIR/locales"
if [[ "${QV_STRANGER_LOCALE:-}" != C ]] &&
   localedef -i en_US -f UTF-8 "$QV_E2E_DIR/locales/en_US.UTF-8" >/dev/null 2>&1; then
  export LOCPATH="$QV_E2E_DIR/locales"
  export LC_ALL=en_US.UTF-8
fi
kind=${QV_STRANGER_KIND:-strangers}
qv_open_beside_blinker strangers greedy_scripts_board "$kind"
[[ "$kind" == flood ]] && qv_wait_log "flooded" 1 120

# Only the current board runs: Ctrl+N from its tab (the second), each time
# once its scripts ran into their deadlines (their errors open the log
# console, which is closed again).
times=""
for i in 1 2 3; do
  qv_close_error_console
  qv_at 360 30
  qv_wait_window strangers.qvx2 20 >/dev/null || qv_fail "the board's tab did not come up"
  qv_wait_log "script ran too long" 1 30
  qv_close_error_console
  qv_expect_quick_new_board
  times="$times $QV_NEW_BOARD_MS"
done

qv_first_tab blinker.qvx2
qv_expect_blinking after "back on the first tab"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "stranger_scripts: ok under ${LC_ALL:-the C locale} (Ctrl+N answered after$times ms)"
grep -F "is stopped" "$out" || true
