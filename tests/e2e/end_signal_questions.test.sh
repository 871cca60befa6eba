# SIGTERM ends quorvex whatever question is open: the save question, the
# recovery question at start, a file requester. Each closes as cancelled and
# the program ends like Exit without its questions: within 5 seconds, exit
# code 0, cfg.ini written, and the unsaved board offered at the next start.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_start_x
data="$(dirname "$QV_E2E_LIB")/data"
cfg="$QV_STAGE_DIR/cfg.ini"

# Leaves one changed board in the history folder of a copy that crashed.
seed_board() {
  rm -rf "$QV_STAGE_DIR/history"
  mkdir -p "$QV_STAGE_DIR/history/7"
  cp "$data/empty.qvx2" "$QV_STAGE_DIR/history/7/1_1700000000000_edit.tmp"
}

# Starts quorvex (output to $QV_E2E_DIR/$1.out) and waits for the recovery question; sets out and question.
start_asked() {
  out="$QV_E2E_DIR/$1.out"
  qv_launch quorvex
  mv "$QV_E2E_DIR/quorvex.out" "$out"
  question=$(qv_wait_window "^quorvex$" 60) || qv_fail "$1: no recovery question: $(tail -n 20 "$out")"
}

# Answers the recovery question "yes" and waits for the main window; sets main.
restore() {
  local i
  for i in $(seq 1 100); do
    xdotool windowfocus "$question" key Return 2>/dev/null || true
    grep -q "Restore file" "$out" && break
    sleep 0.2
  done
  qv_wait_log "Restore file:"
  qv_wait_log "Started within" 1 60
  main=$(qv_wait_window '\* - quorvex$' 30) || qv_fail "no main window: $(tail -n 20 "$out")"
}

# SIGTERM now: the program ends within 5 s with exit code 0, having written
# cfg.ini; the next start offers the board again. $1 names the case.
end_and_check() {
  local started ms
  sed -i '/^size-width=/d' "$cfg"
  started=$(date +%s%N)
  kill -TERM "$QV_PROGRAM_PID"
  qv_wait_exit 5 || qv_fail "$1: quorvex did not end within 5 s of SIGTERM: $(tail -n 20 "$out")"
  ms=$(( ($(date +%s%N) - started) / 1000000 ))
  (( QV_EXIT_CODE == 0 )) || qv_fail "$1: quorvex ended with $QV_EXIT_CODE"
  grep -q "Asked to end (signal 15)" "$out" || qv_fail "$1: the signal was not served: $(tail -n 20 "$out")"
  grep -q '^size-width=[0-9]' "$cfg" || qv_fail "$1: cfg.ini was not written at the end: $(cat "$cfg")"
  start_asked "$1-after"
  restore
  kill -KILL "$QV_PROGRAM_PID"
  wait "$QV_PROGRAM_PID" 2>/dev/null || true
  QV_PROGRAM_PID=""
  echo "$1: ended $ms ms after SIGTERM, the board offered again"
}

# ---- the save question ----------------------------------------------------------------------
seed_board
start_asked save
restore
for i in $(seq 1 100); do
  xdotool windowfocus "$main" key ctrl+F4 2>/dev/null || true
  xdotool search --onlyvisible --name '^Untitled - quorvex$' >/dev/null 2>&1 && break
  sleep 0.3
done
qv_wait_window '^Untitled - quorvex$' 10 >/dev/null || qv_fail "save question: it did not open"
end_and_check "save question"

# ---- the recovery question at start ---------------------------------------------------------
seed_board
start_asked recovery
end_and_check "recovery question"

# ---- a file requester -------------------------------------------------------------------------
seed_board
start_asked requester
restore
for i in $(seq 1 100); do
  xdotool windowfocus "$main" key ctrl+o 2>/dev/null || true
  qv_wait_window "Open" 3 >/dev/null && break
done
qv_wait_window "Open" 10 >/dev/null || qv_fail "file requester: it did not open"
end_and_check "file requester"
echo "end_signal_questions: ok"
