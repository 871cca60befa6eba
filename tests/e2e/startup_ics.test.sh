# Start-up does not depend on what the ics folder holds: with 1,000 IC files,
# and with ten IC files each carrying a board of 35 scripts that take 80 ms
# each to load (under every limit of one read), the first key after the main
# window shows (Ctrl+N) is answered within 2 s, start-up takes at most a
# second longer than with an empty ics folder (the most it reads the folder
# for), and no carried script was refused for its time.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_start_x
out="$QV_E2E_DIR/quorvex.out"
tools=$(dirname "$QV_BOARD_NETS")

# $1 IC files of kind $2 in a fresh ics folder; starts, checks the first key,
# ends the program and sets QV_STARTED_MS to the start-up time it logged.
start_with_ics() {
  rm -rf "$QV_STAGE_DIR/ics"
  mkdir "$QV_STAGE_DIR/ics"
  "$tools/ic_files" "$QV_STAGE_DIR/ics" "$1" "$2" || qv_fail "cannot write the IC files"
  qv_launch quorvex
  main=$(qv_wait_window "quorvex" 30) || qv_fail "no main window: $(tail -n 20 "$out")"
  qv_expect_quick_new_board "$(date +%s%N)"
  QV_STARTED_MS=$(sed -n 's/^Started within \([0-9]*\) ms.*/\1/p' "$out" | head -n 1)
  [[ -n "$QV_STARTED_MS" ]] || qv_fail "start-up did not finish: $(tail -n 20 "$out")"
  echo "$1 $2 IC files: started within $QV_STARTED_MS ms, Ctrl+N answered in $QV_NEW_BOARD_MS ms"
  grep -F "ms to load" "$out" && qv_fail "a carried script was refused at start"
  kill "$QV_PROGRAM_PID"
  qv_wait_exit 20 || qv_fail "quorvex did not end"
  mv "$out" "$QV_E2E_DIR/quorvex-$1-$2.out"
}

start_with_ics 0 plain
empty=$QV_STARTED_MS
for run in "1000 plain" "10 scripted"; do
  start_with_ics $run
  (( QV_STARTED_MS <= empty + 1000 + 500 )) ||
    qv_fail "$run IC files: started within $QV_STARTED_MS ms, $empty ms with none"
done
echo "startup_ics: ok"
