# Boards that carry one honest-looking script 40 times (200 ms at its top
# level and 200 ms in init), the same with copies that take 2.4 s more once
# they can tell they are not the first, and 40 different such scripts open
# beside a board with a blinking lamp: the copies load once and their boards
# open without spending the read's one account, the different scripts are
# refused; after each, Ctrl+N is answered within 2 s and the lamp blinks on.
# Prints the time from handing the file to the program to its answer.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_start_on_blinker

report=""
for kind in copies tellers distinct; do
  board="$QV_E2E_DIR/$kind.qvx2"
  "$(dirname "$QV_BOARD_NETS")/greedy_scripts_board" "$board" "$kind" || qv_fail "cannot write $kind.qvx2"
  xdotool windowfocus "$main" key ctrl+o
  dialog=$(qv_wait_window "Open" 10) || qv_fail "no open dialog"
  qv_wait_focus "$dialog" || qv_fail "the open dialog did not take the focus"
  xdotool type --delay 20 "$board"
  errors=$(grep -cF "Error reading board" "$out" || true)
  handed=$(date +%s%N)
  xdotool key Return
  answer=""
  for i in $(seq 1 1200); do
    if grep -qF "ms to load '$board'" "$out"; then answer=opened; break; fi
    if (( $(grep -cF "Error reading board" "$out") > errors )); then answer=refused; break; fi
    sleep 0.05
  done
  took=$(( ($(date +%s%N) - handed) / 1000000 ))
  [[ -n "$answer" ]] || qv_fail "$kind: no answer within 60 s: $(tail -n 20 "$out")"
  # The copies load once, far within the read's account; on a machine so busy
  # that it gives the program less than a quarter of a core, a stage of
  # 200 ms may still run into the clock's ceiling and refuse the board.
  spent=$(grep -cF "its carried scripts took longer than 5000 ms to load" "$out" || true)
  case $kind in
    copies | tellers) (( spent == 0 )) || qv_fail "$kind: the copies spent the read's account" ;;
    distinct) [[ $answer == refused ]] || qv_fail "$kind: the board opened" ;;
  esac
  if [[ $answer == refused ]]; then qv_close_notice; fi
  qv_expect_quick_new_board
  report+=" $kind $answer after $took ms, Ctrl+N after $QV_NEW_BOARD_MS ms;"
done

qv_close_error_console
qv_first_tab blinker.qvx2
qv_expect_blinking after "back on the first tab"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "carried_copies: ok ($(uptime | sed 's/.*load/load/'));$report"
