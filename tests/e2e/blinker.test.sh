# A board given on the command line is drawn and simulates: its clock drives
# a red lamp that is lit in some screenshots and dark in others.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
cp "$(dirname "$QV_E2E_LIB")/data/blinker.qvx2" "$QV_E2E_DIR/blinker.qvx2"

qv_start_x
qv_launch quorvex "$QV_E2E_DIR/blinker.qvx2"
main=$(qv_wait_window "blinker.qvx2" 20) || qv_fail "no window for the board: $(cat "$QV_E2E_DIR/quorvex.out")"
read -r wx wy < <(qv_window_pos "$main")
qv_wait_greeting_gone

qv_expect_blinking shot "the blinking board"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
xdotool windowfocus "$main" key alt+F4 2>/dev/null || kill "$QV_PROGRAM_PID"
qv_wait_exit 20 || qv_fail "quorvex did not end"
echo "blinker: ok (lit pixels $QV_LIT_MIN..$QV_LIT_MAX)"
