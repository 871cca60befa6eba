# Placing a large IC whose circuit is still in its file (a chain of 200,000
# buffers with 40 characters of text each, about 7 MB): the circuit is read
# and its running circuit built in the frames while the program answers
# (Ctrl+N within 2 s while it reads and while it builds), Escape drops the
# read, and chosen again the IC is placed once its running circuit is built.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_start_x
out="$QV_E2E_DIR/quorvex.out"
tools=$(dirname "$QV_BOARD_NETS")
rm -rf "$QV_STAGE_DIR/ics"
mkdir "$QV_STAGE_DIR/ics"
"$tools/ic_files" "$QV_STAGE_DIR/ics" 1 chain40 || qv_fail "cannot write the IC file"
qv_launch quorvex
main=$(qv_wait_window "quorvex" 60) || qv_fail "no main window: $(tail -n 20 "$out")"
qv_wait_log "files of the IC folder" 1 60
qv_expect_quick_new_board "$(date +%s%N)"
read -r wx wy < <(qv_move_window "$main" 0 0) || qv_fail "the main window did not move"

# Chosen: the read starts and the program answers while it goes on.
qv_choose "Chain 200000"
qv_wait_log "Reading the circuit of IC" 1 30
qv_expect_quick_new_board "$(date +%s%N)"
echo "Ctrl+N answered in $QV_NEW_BOARD_MS ms while the circuit was read"
grep -qF "is read" "$out" && qv_fail "the circuit was read before the key was answered: no read to answer through"
xdotool windowfocus "$main" key Escape
qv_wait_log "is not read on: another tool was chosen" 1 10

# Chosen again: placed once the circuit is read and its running circuit built.
qv_choose "Chain 200000"
qv_wait_log "Reading the circuit of IC" 2 30
qv_wait_log "' is read" 1 90
if ! grep -qF "' is built" "$out"; then
  qv_expect_quick_new_board "$(date +%s%N)"
  echo "Ctrl+N answered in $QV_NEW_BOARD_MS ms while the running circuit was built"
fi
qv_wait_log "' is built" 1 90
# A key answered just after the build ended started the default tool: chosen
# again, the IC is placed with what was built.
if qv_new_board_after "' is built"; then
  qv_choose "Chain 200000"
fi
qv_at 200 300
qv_wait_log "build device" 1 30
# The placed IC steps the circuit built for it: the program answers at once.
qv_expect_quick_new_board "$(date +%s%N)"
echo "Ctrl+N answered in $QV_NEW_BOARD_MS ms after the IC was placed"
kill "$QV_PROGRAM_PID"
qv_wait_exit 120 || qv_fail "quorvex did not end"
echo "large_ic_place: ok"
