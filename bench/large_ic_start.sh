#!/usr/bin/env bash
# Start-up, frames and first placement with one large IC in ics/ (a chain of
# 200,000 buffers, about 2 MB and about 20 MB), against an empty folder, in
# the live program under Xvfb. Usage, from a build folder (Release for
# figures worth keeping):
#   bash ../../bench/large_ic_start.sh
# Prints the program's "Started within", the scan's closing line (slices and
# the longest), the time to place the large IC the first time and the time
# the program then took to answer Ctrl+N.
set -euo pipefail
build=$(pwd)
export QV_STAGE_DIR="$build/stage" QV_TEST_TMP="$build/test-tmp" QUORVEX_UPDATE_BASE=http://127.0.0.1:1/
mkdir -p "$QV_TEST_TMP"
source "$(dirname "$0")/../tests/e2e/lib.sh"
qv_private_stage
qv_start_x
out="$QV_E2E_DIR/quorvex.out"
QV_PLACED=0

run() {
  local kind=$1 t0
  rm -rf "$QV_STAGE_DIR/ics" "$QV_STAGE_DIR"/history/*
  mkdir "$QV_STAGE_DIR/ics"
  [[ "$kind" == empty ]] || "$build/tests/ic_files" "$QV_STAGE_DIR/ics" 1 "$kind" || qv_fail "cannot write the IC file"
  local bytes
  bytes=$(du -b "$QV_STAGE_DIR/ics" | cut -f1)
  qv_launch quorvex
  main=$(qv_wait_window "quorvex" 60) || qv_fail "no main window: $(tail -n 20 "$out")"
  qv_expect_quick_new_board "$(date +%s%N)"
  echo "$kind ($bytes bytes): $(grep -o 'Started within [0-9]* ms' "$out" | head -n 1); Ctrl+N answered in $QV_NEW_BOARD_MS ms"
  if [[ "$kind" != empty ]]; then
    qv_wait_log "files of the IC folder" 1
    grep -o "Read .* files of the IC folder.*" "$out"
    QV_PLACED=0
    read -r wx wy < <(qv_move_window "$main" 0 0) || qv_fail "the main window did not move"
    t0=$(date +%s%N)
    qv_place "Chain 200000" 200 300
    echo "placed the first time in $(( ($(date +%s%N) - t0) / 1000000 )) ms (search and clicks included)"
    # The placed IC builds its inner circuit at its first step: the first
    # key waits for that; the second is answered as on any board.
    t0=$(date +%s%N)
    xdotool windowfocus "$main" key ctrl+n
    qv_wait_log "Add new board" 2
    echo "then the first Ctrl+N (after the inner circuit's build) answered in $(( ($(date +%s%N) - t0) / 1000000 )) ms"
    qv_expect_quick_new_board "$(date +%s%N)"
    echo "and the next in $QV_NEW_BOARD_MS ms"
  fi
  kill "$QV_PROGRAM_PID"
  qv_wait_exit 30 || qv_fail "quorvex did not end"
  mv "$out" "$QV_E2E_DIR/quorvex-$kind.out"
}

uptime
for kind in empty chain8 chain125; do run "$kind"; done
uptime
