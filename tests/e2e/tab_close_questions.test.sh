# Closing one tab of many changed ones asks one question, about that tab, and
# "No" closes that tab alone: with two and with ten tabs, by a click on its
# close button (plain and held), a middle click on the tab and the tab's menu.
# The other tabs keep their snapshots: after a crash (SIGKILL) the next start
# offers exactly them.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_start_x
# Starts quorvex (output to $QV_E2E_DIR/$1.out), answers "yes" to the recovery
# question and waits until $2 boards are back; sets main, wx, wy, bar (the
# menu bar's height) and out.
start_restoring() {
  qv_start_asked "$1"
  qv_restore_all "$2"
  read -r wx wy < <(qv_move_window "$main" 0 0) || qv_fail "$1: the main window did not move"
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main")"
  bar=$((HEIGHT - 600))   # the canvas is 800 x 600 below the menu bar
}

# The visible question boxes that name an unnamed tab.
questions() { xdotool search --onlyvisible --name '^Untitled - quorvex$' 2>/dev/null | wc -l; }

# One scenario: $1 changed tabs, tab $2 asked to close by way $3.
close_one() {
  local tabs=$1 tab=$2 way=$3 what="$1 tabs, $3" width x y i question
  qv_seed_crashed_boards "$tabs"
  start_restoring "start-$tabs-$way" "$tabs"
  width=$(( (800 - 10) / tabs )); (( width > 260 )) && width=260
  # The tab's close button (10 x 10, 5 from the tab's right and top edges)
  # and the middle of its label.
  local closeX=$(( tab * (width - 1) + width - 5 )) closeY=$(( bar + 10 ))
  local tabX=$(( 5 + tab * (width - 1) + width / 2 - 10 )) tabY=$(( bar + 10 ))
  case $way in
    click) xdotool mousemove $((wx + closeX)) $((wy + closeY)) click 1 ;;
    # A press held for a while (the pause is the holding).
    held) xdotool mousemove $((wx + closeX)) $((wy + closeY)) mousedown 1 sleep 0.15 mouseup 1 ;;
    middle) xdotool mousemove $((wx + tabX)) $((wy + tabY)) click 2 ;;
    menu)
      local before menu
      before=$(qv_visible_windows)
      xdotool mousemove $((wx + tabX)) $((wy + tabY)) click 3
      menu=$(qv_wait_new_window "$before" 30) || qv_fail "$what: the tab's menu did not open"
      # Once its items are drawn the menu takes the keys.
      qv_wait_drawn "$menu" || qv_fail "$what: the tab's menu shows no items"
      # The menu ends with the tab's close item: Up from the top reaches it.
      xdotool key Up Return
      ;;
  esac
  question=$(qv_wait_window '^Untitled - quorvex$' 30) || qv_fail "$what: no save question naming the tab: $(tail -n 20 "$out")"
  (( $(questions) == 1 )) || qv_fail "$what: $(questions) questions at once"
  qv_key_until_log "$question" alt+n "without saving"
  for i in $(seq 1 100); do (( $(questions) == 0 )) && break; sleep 0.1; done
  (( $(questions) == 0 )) || qv_fail "$what: another question came after the answer"
  (( $(grep -c "without saving" "$out") == 1 )) || qv_fail "$what: more than one tab closed: $(grep "without saving" "$out")"
  grep -q "Close '' without saving" "$out" || qv_fail "$what: the close was not about the unnamed tab"

  # The crash: the next start offers the other tabs, all of them.
  kill -KILL "$QV_PROGRAM_PID"
  wait "$QV_PROGRAM_PID" 2>/dev/null || true
  QV_PROGRAM_PID=""
  # The boards come back before the start is done, so all of them are counted.
  start_restoring "again-$tabs-$way" $((tabs - 1))
  (( $(grep -c "Restore file:" "$out") == tabs - 1 )) ||
    qv_fail "$what: $(grep -c "Restore file:" "$out") boards offered after the crash, not $((tabs - 1))"
  kill -KILL "$QV_PROGRAM_PID"
  wait "$QV_PROGRAM_PID" 2>/dev/null || true
  QV_PROGRAM_PID=""
  echo "$what: one question, one tab closed, $((tabs - 1)) offered after the crash"
}

close_one 2 1 click
close_one 2 0 held
close_one 10 1 click
close_one 10 1 held
close_one 10 3 middle
close_one 2 0 menu
echo "tab_close_questions: ok"
