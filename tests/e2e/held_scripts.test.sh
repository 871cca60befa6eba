# A board of twenty different honest scripts (200 ms each to load, 4 s in
# all) opens beside the blinking lamp; after one AND gate is placed, Ctrl+Z
# and Ctrl+Y read the board back without loading a script again, each
# answered within 1 s, with no "already loaded" in the log; Ctrl+N pressed at
# once after another Ctrl+Z is answered within 2 s of the Ctrl+Z, and the
# lamp still blinks. Prints the times from each key to its answer.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_open_beside_blinker twenty greedy_scripts_board twenty
qv_wait_log "ms to load '$QV_E2E_DIR/twenty.qvx2'" 1 60
opened=$(grep -F "ms to load '$QV_E2E_DIR/twenty.qvx2'" "$out" | sed 's/.*Needed \([0-9]*\) ms.*/\1/')
qv_place "AND gate" 150 160

# Presses key $1 and waits (at most 20 s) for the next read of a snapshot;
# sets QV_ANSWER_MS to the time from the key to the read's log line.
snapshot_reads() { grep -cF "ms to load 'history/" "$out" || true; }
answered() {
  local before started i
  before=$(snapshot_reads)
  started=$(date +%s%N)
  xdotool windowfocus "$main" key "$1"
  for i in $(seq 1 2000); do
    (( $(snapshot_reads) > before )) && break
    sleep 0.01
  done
  QV_ANSWER_MS=$(( ($(date +%s%N) - started) / 1000000 ))
  (( $(snapshot_reads) > before )) || qv_fail "$1 was not answered: $(tail -n 20 "$out")"
  (( QV_ANSWER_MS < 1000 )) || qv_fail "$1 was answered after $QV_ANSWER_MS ms"
}
answered ctrl+z
undo_ms=$QV_ANSWER_MS
answered ctrl+y
redo_ms=$QV_ANSWER_MS
started=$(date +%s%N)
xdotool windowfocus "$main" key ctrl+z
qv_expect_quick_new_board "$started"
! grep -F "already loaded" "$out" || qv_fail "a read of the board logged types as already loaded"
loads=$(grep -cF "to load 'history/" "$out" || true)
(( loads == 3 )) || qv_fail "$loads snapshot reads instead of 3"

qv_first_tab blinker.qvx2
qv_expect_blinking after "back on the first tab"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "held_scripts: ok ($(uptime | sed 's/.*load/load/')); opened in $opened ms; Ctrl+Z after $undo_ms ms, Ctrl+Y after $redo_ms ms, Ctrl+N after Ctrl+Z after $QV_NEW_BOARD_MS ms"
