# Two copies of quorvex run from one folder: each keeps its undo history in a
# folder of its own and its own log; the one that ends cleanly takes away only
# its own folder and leaves the other's snapshots and debug.txt alone.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
printf 'an earlier run\r\n' >"$QV_STAGE_DIR/debug.txt"

qv_start_x
qv_start_older_copy
[[ -f "$QV_STAGE_DIR/history/1/run.lock" ]] || qv_fail "the older copy has no history folder of its own"
grep -qF "an earlier run" "$QV_STAGE_DIR/_debug.txt" || qv_fail "the earlier run's log was not kept aside"
grep -qF "Started within" "$QV_STAGE_DIR/debug.txt" || qv_fail "the older copy does not write debug.txt"
# A snapshot of one of the older copy's boards.
printf 'x' >"$QV_STAGE_DIR/history/1/1_5000_set wire.tmp"

"$QV_STAGE_DIR/quorvex" >"$QV_E2E_DIR/newer.out" 2>&1 &
newer=$!
qv_wait_file_text "$QV_E2E_DIR/newer.out" "Started within" 30 || qv_fail "the newer copy did not start: $(cat "$QV_E2E_DIR/newer.out")"
[[ -f "$QV_STAGE_DIR/history/2/run.lock" ]] || qv_fail "the newer copy has no history folder of its own"
qv_wait_file_text "$QV_STAGE_DIR/debug-2.txt" "Started within" 5 || qv_fail "the newer copy does not write its own log"
grep -qF "an earlier run" "$QV_STAGE_DIR/_debug.txt" || qv_fail "the newer copy replaced _debug.txt"
before=$(cat "$QV_STAGE_DIR/debug.txt")

# The newer copy ends cleanly.
QV_PROGRAM_PID=$newer
id=""
for i in $(seq 1 200); do
  id=$(xdotool search --onlyvisible --pid "$newer" 2>/dev/null | head -n 1 || true)
  [[ -n "$id" ]] && break
  sleep 0.1
done
[[ -n "$id" ]] || qv_fail "no window of the newer copy"
xdotool windowfocus "$id" 2>/dev/null || true
qv_wait_focus "$id" || qv_fail "the newer copy's window did not take the focus"
xdotool key alt+F4
qv_wait_exit 20 || qv_fail "the newer copy did not end"
grep -qF "Goodbye" "$QV_STAGE_DIR/debug-2.txt" || qv_fail "the newer copy did not shut down cleanly: $(cat "$QV_E2E_DIR/newer.out")"
[[ ! -e "$QV_STAGE_DIR/history/2" ]] || qv_fail "the newer copy left its history folder"
[[ -f "$QV_STAGE_DIR/history/1/1_5000_set wire.tmp" ]] || qv_fail "the newer copy deleted the older copy's snapshot"
[[ "$(cat "$QV_STAGE_DIR/debug.txt")" == "$before"* ]] || qv_fail "the newer copy wrote into the older copy's debug.txt"

# The older copy ends cleanly too and takes its own folder away.
QV_PROGRAM_PID=$older
id=$(xdotool search --onlyvisible --pid "$older" 2>/dev/null | head -n 1 || true)
if [[ -n "$id" ]] && xdotool windowfocus "$id" 2>/dev/null && qv_wait_focus "$id"; then xdotool key alt+F4; else kill "$older"; fi
qv_wait_exit 20 || qv_fail "the older copy did not end"
[[ ! -e "$QV_STAGE_DIR/history/1" ]] || qv_fail "the older copy left its history folder: $(ls -R "$QV_STAGE_DIR/history")"
echo "two copies: ok"
