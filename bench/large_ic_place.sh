#!/usr/bin/env bash
# Placing a large IC whose circuit is still in its file, in the live program
# under Xvfb: how long its circuit takes to read and its running circuit to
# build, how quickly the program answers Ctrl+N meanwhile (pressed about
# every second) and after the IC is placed, and the program's peak memory
# (VmHWM) after the start, after the read, after the build and after the IC
# was placed and stepped; then the same for a board holding the IC opened.
# Usage, from a build folder (Release for figures worth keeping):
# bash ../../bench/large_ic_place.sh [T ...]
# Each T writes one IC of 200,000 buffers carrying T random characters each
# (125: about 20 MB; 1,250: about 197 MB; 2,400: about 378 MB).
set -euo pipefail
build=$(pwd)
export QV_STAGE_DIR="$build/stage" QV_TEST_TMP="$build/test-tmp" QUORVEX_UPDATE_BASE=http://127.0.0.1:1/
mkdir -p "$QV_TEST_TMP"
source "$(dirname "$0")/../tests/e2e/lib.sh"
qv_private_stage
qv_start_x
out="$QV_E2E_DIR/quorvex.out"

peak() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$QV_PROGRAM_PID/status" | awk '{printf "%d MiB", $1 / 1024}'; }

# Presses Ctrl+N about every second until the log holds $1; prints what the
# wait took, with the slowest answer, prefixed by $2.
answers_until() {
  local t0 slowest=0 keys=0 ms
  t0=$(date +%s%N)
  while ! grep -qF "$1" "$out"; do
    grep -qF "is not read" "$out" && qv_fail "the read was refused or dropped: $(tail -n 5 "$out")"
    qv_expect_quick_new_board "$(date +%s%N)"
    keys=$((keys + 1))
    (( QV_NEW_BOARD_MS > slowest )) && slowest=$QV_NEW_BOARD_MS
    sleep 1
  done
  ms=$(( ($(date +%s%N) - t0) / 1000000 ))
  echo "$2 in about $ms ms; $keys Ctrl+N meanwhile, the slowest answered in $slowest ms; peak $(peak)"
}

run() {
  local text=$1 t0
  rm -rf "$QV_STAGE_DIR/ics" "$QV_STAGE_DIR"/history/*
  mkdir "$QV_STAGE_DIR/ics"
  "$build/tests/ic_files" "$QV_STAGE_DIR/ics" 1 "chain$text" || qv_fail "cannot write the IC file"
  echo "chain$text: $(du -b "$QV_STAGE_DIR/ics" | cut -f1) bytes"
  qv_launch quorvex
  main=$(qv_wait_window "quorvex" 60) || qv_fail "no main window: $(tail -n 20 "$out")"
  qv_wait_log "files of the IC folder" 1 120
  grep -o "Read .* files of the IC folder.*" "$out"
  qv_expect_quick_new_board "$(date +%s%N)"
  echo "after the start: peak $(peak)"
  read -r wx wy < <(qv_move_window "$main" 0 0) || qv_fail "the main window did not move"
  qv_choose "Chain 200000"
  qv_wait_log "Reading the circuit of IC" 1 30
  answers_until "' is read" "circuit read"
  answers_until "' is built" "running circuit built"
  grep -o "The running circuit of IC .* is built.*" "$out"
  # A Ctrl+N answered just after the build ended started the default tool:
  # chosen again, the IC is placed with what was built.
  if qv_new_board_after "' is built"; then
    echo "a Ctrl+N came after the build: chosen again"
    qv_choose "Chain 200000"
  fi
  qv_at 200 300
  qv_wait_log "build device" 1 60
  # The first step steps the running circuit built for the placed IC.
  local before
  before=$(grep -cF "Add new board" "$out" || true)
  t0=$(date +%s%N)
  xdotool windowfocus "$main" key ctrl+n
  qv_wait_log "Add new board" $((before + 1)) 120
  echo "placed: the first Ctrl+N answered in $(( ($(date +%s%N) - t0) / 1000000 )) ms; peak $(peak)"
  qv_expect_quick_new_board "$(date +%s%N)"
  echo "then Ctrl+N answered in $QV_NEW_BOARD_MS ms; peak $(peak)"
  kill "$QV_PROGRAM_PID"
  qv_wait_exit 60 || qv_fail "quorvex did not end"
  mv "$out" "$QV_E2E_DIR/quorvex-chain$text.out"
}

# Opening a board that holds the same IC (the board carries its description):
# the board is read at once, then the IC's running circuit is built in the
# frames while the board waits; Ctrl+N about every second meanwhile.
open_board() {
  local text=$1 t0
  rm -rf "$QV_STAGE_DIR/ics" "$QV_STAGE_DIR"/history/* "$QV_STAGE_DIR"/chain*.qvx2
  mkdir "$QV_STAGE_DIR/ics"
  "$build/tests/ic_files" "$QV_STAGE_DIR" 1 "board$text" || qv_fail "cannot write the board file"
  echo "board with chain$text: $(stat -c %s "$QV_STAGE_DIR/chain$text.qvx2") bytes"
  t0=$(date +%s%N)
  qv_launch quorvex "$QV_STAGE_DIR/chain$text.qvx2"
  main=$(qv_wait_window "quorvex" 60) || qv_fail "no main window: $(tail -n 20 "$out")"
  qv_wait_log "The board waits while the running circuit" 1 120
  echo "read and shown in about $(( ($(date +%s%N) - t0) / 1000000 )) ms; peak $(peak)"
  grep -o "Needed .* to load .*" "$out" | head -n 1
  answers_until "ICs are built in" "running circuit built"
  grep -o "The running circuits of the board's ICs are built.*" "$out"
  kill "$QV_PROGRAM_PID"
  qv_wait_exit 60 || qv_fail "quorvex did not end"
  mv "$out" "$QV_E2E_DIR/quorvex-board$text.out"
}

uptime
for text in "${@:-125}"; do run "$text"; open_board "$text"; done
uptime
