# A board of twenty different honest scripts (200 ms each to load, 4 s in
# all) opens beside the blinking lamp; after one AND gate is placed, Ctrl+Z
# and Ctrl+Y read the board back without loading a script again, each
# answered within 1 s, with no "already loaded" in the log; Ctrl+N pressed at
# once after another Ctrl+Z is answered within 2 s of the Ctrl+Z, and the
# lamp still blinks. Prints the times from each key to its answer, by the
# program's clock (from the key's press to the command's end, as the program
# logs them) and from outside (from starting xdotool to reading the line).
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_open_beside_blinker twenty greedy_scripts_board twenty
qv_wait_log "ms to load '$QV_E2E_DIR/twenty.qvx2'" 1 60
opened=$(grep -F "ms to load '$QV_E2E_DIR/twenty.qvx2'" "$out" | sed 's/.*Needed \([0-9]*\) ms.*/\1/')
qv_place "AND gate" 150 160

# Presses key $1 (menu action $2) and checks that it read a snapshot and was
# answered within 1 s by the program's clock, from the key's press to the
# command's end; sets QV_ANSWER_MS to that time.
snapshot_reads() { grep -cF "ms to load 'history/" "$out" || true; }
answered() {
  local before
  before=$(snapshot_reads)
  qv_key_command "$1" "$2"
  (( $(snapshot_reads) > before )) || qv_fail "$1 read no snapshot: $(tail -n 20 "$out")"
  QV_ANSWER_MS=$(( QV_KEY_DONE - QV_KEY_PRESSED ))
  (( QV_ANSWER_MS < 1000 )) || qv_fail "$1 was answered after $QV_ANSWER_MS ms"
}
answered ctrl+z 64
undo="$QV_ANSWER_MS ms ($QV_OUTSIDE_MS ms outside)"
answered ctrl+y 65
redo="$QV_ANSWER_MS ms ($QV_OUTSIDE_MS ms outside)"
# Ctrl+N at once after Ctrl+Z: the new board is there within 2 s of the
# Ctrl+Z's press.
started=${EPOCHREALTIME/./}
xdotool windowfocus "$main" key ctrl+z
qv_key_command ctrl+n 9 "$started"
(( $(grep -cF "Menu action 64 by a key pressed at" "$out") == 2 )) || qv_fail "no second Ctrl+Z: $(tail -n 20 "$out")"
undo_pressed=$(grep -F "Menu action 64 by a key pressed at" "$out" | tail -n 1 | sed 's/.* pressed at \([0-9]*\) ms: .*/\1/')
new_ms=$(( QV_KEY_DONE - undo_pressed ))
(( new_ms < 2000 )) || qv_fail "the program answered Ctrl+N after $new_ms ms from Ctrl+Z"
qv_new_board_after "Menu action 64 by a key" || qv_fail "no new board after the second Ctrl+Z"
! grep -F "already loaded" "$out" || qv_fail "a read of the board logged types as already loaded"
loads=$(grep -cF "to load 'history/" "$out" || true)
(( loads == 3 )) || qv_fail "$loads snapshot reads instead of 3"

qv_first_tab blinker.qvx2
qv_expect_blinking after "back on the first tab"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "held_scripts: ok ($(uptime | sed 's/.*load/load/')); opened in $opened ms; key to answer by the program's clock" \
  "(and from starting xdotool to reading the answer): Ctrl+Z $undo, Ctrl+Y $redo," \
  "Ctrl+N after Ctrl+Z $new_ms ms ($QV_OUTSIDE_MS ms outside)"
