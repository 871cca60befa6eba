# The newest quorvex started without paths becomes the receiver of files
# opened from outside; when it ends (here: killed, as by a crash), the older
# copy takes the role back.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
data="$(dirname "$QV_E2E_LIB")/data"
cp "$data/empty.qvx2" "$QV_E2E_DIR/for-newer.qvx2"
cp "$data/empty.qvx2" "$QV_E2E_DIR/for-older.qvx2"

# Starts quorvex with a path and expects it to hand the path over and end with 0.
hand_over() {
  local out=$1 path=$2 pid code=0 i
  "$QV_STAGE_DIR/quorvex" "$path" >"$out" 2>&1 &
  pid=$!
  for i in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && qv_fail "the handing-over quorvex did not end: $(cat "$out")"
  wait "$pid" || code=$?
  [[ "$code" == 0 ]] || qv_fail "the handing-over quorvex ended with $code: $(cat "$out")"
  grep -q "Handed 1 file" "$out" || qv_fail "no hand-over: $(cat "$out")"
}

qv_start_x
qv_start_older_copy

"$QV_STAGE_DIR/quorvex" >"$QV_E2E_DIR/newer.out" 2>&1 &
newer=$!
qv_wait_file_text "$QV_E2E_DIR/newer.out" "Started within" 30 || qv_fail "the newer copy did not start: $(cat "$QV_E2E_DIR/newer.out")"
qv_wait_file_text "$QV_E2E_DIR/older.out" "Handed the single-instance role" 5 || qv_fail "the older copy kept the role"

hand_over "$QV_E2E_DIR/first.out" "$QV_E2E_DIR/for-newer.qvx2"
qv_wait_file_text "$QV_E2E_DIR/newer.out" "Try to open file '$QV_E2E_DIR/for-newer.qvx2'" 10 || qv_fail "the newer copy did not open the file"
grep -qF "for-newer.qvx2" "$QV_E2E_DIR/older.out" && qv_fail "the older copy opened the newer copy's file"

kill -9 "$newer"
wait "$newer" 2>/dev/null || true
# The older copy takes the role back within a few polls.
for i in $(seq 1 50); do
  [[ $(grep -c "now receives the files" "$QV_E2E_DIR/older.out") -ge 2 ]] && break
  sleep 0.1
done
[[ $(grep -c "now receives the files" "$QV_E2E_DIR/older.out") -ge 2 ]] || qv_fail "the older copy did not take the role back: $(cat "$QV_E2E_DIR/older.out")"
hand_over "$QV_E2E_DIR/second.out" "$QV_E2E_DIR/for-older.qvx2"
qv_wait_file_text "$QV_E2E_DIR/older.out" "Try to open file '$QV_E2E_DIR/for-older.qvx2'" 10 || qv_fail "the older copy did not take the role back: $(cat "$QV_E2E_DIR/older.out")"

id=$(xdotool search --onlyvisible --pid "$older" 2>/dev/null | head -n 1 || true)
if [[ -n "$id" ]] && xdotool windowfocus "$id" 2>/dev/null && qv_wait_focus "$id"; then xdotool key alt+F4; else kill "$older"; fi
qv_wait_exit 20 || qv_fail "the older copy did not end"
echo "instance role: ok"
