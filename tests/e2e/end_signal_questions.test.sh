# SIGTERM ends quorvex whatever question is open: the save question, the
# recovery question at start, a file requester. Each closes as cancelled and
# the program ends like Exit without its questions: within 5 seconds, exit
# code 0, cfg.ini written, and the unsaved board offered at the next start.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_start_x
cfg="$QV_STAGE_DIR/cfg.ini"

# Sends key $1 to the main window until a window named $2 shows.
key_until_window() {
  local i
  for i in $(seq 1 30); do
    xdotool windowfocus "$main" key "$1" 2>/dev/null || true
    qv_wait_window "$2" 3 >/dev/null && return 0
  done
  qv_fail "no window '$2' after $1"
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
  qv_start_asked "$1-after"
  qv_restore_all
  kill -KILL "$QV_PROGRAM_PID"
  wait "$QV_PROGRAM_PID" 2>/dev/null || true
  QV_PROGRAM_PID=""
  echo "$1: ended $ms ms after SIGTERM, the board offered again"
}

# ---- the save question ----------------------------------------------------------------------
qv_seed_crashed_boards 1
qv_start_asked save
qv_restore_all
key_until_window ctrl+F4 '^Untitled - quorvex$'
end_and_check "save question"

# ---- the recovery question at start ---------------------------------------------------------
qv_seed_crashed_boards 1
qv_start_asked recovery
end_and_check "recovery question"

# ---- a file requester -------------------------------------------------------------------------
qv_seed_crashed_boards 1
qv_start_asked requester
qv_restore_all
key_until_window ctrl+o "Open"
end_and_check "file requester"
echo "end_signal_questions: ok"
