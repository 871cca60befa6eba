# A second start of quorvex with a path hands the path to the running copy,
# which opens it in a new tab while the second ends; Ctrl+S then writes the
# current board to disk.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage

boards="$QV_E2E_DIR/my boards"
mkdir -p "$boards"
data="$(dirname "$QV_E2E_LIB")/data"
cp "$data/empty.qvx2" "$boards/first.qvx2"
cp "$data/empty.qvx2" "$boards/Zähler 2.qvx2"

qv_start_x
qv_launch quorvex "$boards/first.qvx2"
first_pid=$QV_PROGRAM_PID
id=$(qv_wait_window "first.qvx2" 20) || qv_fail "no window for the first board: $(cat "$QV_E2E_DIR/quorvex.out")"

# The second start (with a relative path) hands it over and ends with exit code 0.
(cd "$boards" && exec "$QV_STAGE_DIR/quorvex" "Zähler 2.qvx2") >"$QV_E2E_DIR/second.out" 2>&1 &
second_pid=$!
for i in $(seq 1 150); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second_pid" 2>/dev/null && qv_fail "the second quorvex did not end: $(cat "$QV_E2E_DIR/second.out")"
code=0
wait "$second_pid" || code=$?
[[ "$code" == 0 ]] || qv_fail "the second quorvex ended with $code: $(cat "$QV_E2E_DIR/second.out")"
kill -0 "$first_pid" 2>/dev/null || qv_fail "the first quorvex ended"
qv_wait_window "Zähler 2.qvx2" 10 >/dev/null || qv_fail "the running quorvex did not open the handed-over file: $(cat "$QV_E2E_DIR/quorvex.out")"
grep -q "Try to open file '$boards/Zähler 2.qvx2'" "$QV_E2E_DIR/quorvex.out" || qv_fail "no open of the handed-over path"

# Ctrl+S writes the current board (the handed-over one) to its file again.
rm -f "$boards/Zähler 2.qvx2"
xdotool windowfocus "$id" 2>/dev/null || qv_fail "cannot focus the main window"
qv_wait_focus "$id" || qv_fail "the main window did not take the focus"
xdotool key ctrl+s
for i in $(seq 1 50); do [[ -s "$boards/Zähler 2.qvx2" ]] && break; sleep 0.1; done
[[ -s "$boards/Zähler 2.qvx2" ]] || qv_fail "Ctrl+S wrote no file: $(cat "$QV_E2E_DIR/quorvex.out")"
[[ "$(head -c 1 "$boards/Zähler 2.qvx2" | od -An -tu1 | tr -d ' ')" == 42 ]] || qv_fail "the saved file is not a board file"

xdotool windowfocus "$id"
qv_wait_focus "$id" || qv_fail "the main window did not take the focus"
xdotool key alt+F4
qv_wait_exit 20 || qv_fail "quorvex did not end after its window was closed"
echo "files: ok"
