# A board whose carried scripts loop for ever and take all the memory they
# can opens beside a board with a blinking lamp: the program answers Ctrl+N
# within 2 s, and back on the first tab the lamp still blinks.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_open_beside_blinker greedy greedy_scripts_board
# The hoarder ends at the memory cap, or, where the machine is too slow for
# it to get there, stopped for the time its calls take: either way it is
# over before the program is tried.
for i in $(seq 1 600); do
  grep -qF "not enough memory" "$out" && ended="at the memory cap" && break
  grep -qF "(hoarder) is stopped" "$out" && ended="stopped for time" && break
  sleep 0.1
done
[[ -n "${ended:-}" ]] || qv_fail "the hoarder did not end: $(tail -n 20 "$out")"

# Still responsive while its scripts run: a new board within 2 s.
qv_expect_quick_new_board

qv_close_error_console
# Back on the first tab (the tab strip's first tab), the lamp blinks on.
qv_first_tab blinker.qvx2
qv_expect_blinking after "back on the first tab"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "greedy_scripts: ok (the hoarder ended $ended; Ctrl+N answered after $QV_NEW_BOARD_MS ms)"
