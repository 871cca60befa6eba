# Nothing chosen or typed is lost when quorvex ends without Exit. A changed
# board closed with "No" is not offered after a crash (SIGKILL); the serial
# port chosen in its dialog is in cfg.ini at once and survives the crash;
# SIGTERM ends the program without questions, writes cfg.ini, and the next
# start offers the unsaved board.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
cfg="$QV_STAGE_DIR/cfg.ini"

# A serial port the dialog lists: a pseudo-terminal, held open meanwhile.
python3 -c 'import os, pty, sys, time
m, s = pty.openpty()
print(os.ttyname(s), flush=True)
time.sleep(600)' >"$QV_E2E_DIR/pty" &
QV_SERVER_PID=$!
for i in $(seq 1 50); do [[ -s "$QV_E2E_DIR/pty" ]] && break; sleep 0.1; done
[[ -s "$QV_E2E_DIR/pty" ]] || qv_fail "no pseudo-terminal"
export QUORVEX_COM32=$(cat "$QV_E2E_DIR/pty")

# Starts quorvex again after it ended; its output goes to $QV_E2E_DIR/$1.out.
restart() {
  out="$QV_E2E_DIR/$1.out"
  "$QV_STAGE_DIR/quorvex" >"$out" 2>&1 &
  QV_PROGRAM_PID=$!
}

# ---- a changed board closed with "No" ---------------------------------------------------------------
qv_start_editor left
qv_place "toggle" 60 160
qv_answer_question ctrl+F4 alt+n
qv_wait_log "without saving"

# ---- the serial port, chosen in its dialog ------------------------------------------------------------
qv_console_command "menuaction 114"
dialog=$(qv_wait_window "Serial" 10) || qv_fail "no serial-port dialog: $(tail -n 20 "$out")"
# The dialog shows with its list filled; keys reach it once it has the focus.
xdotool windowfocus "$dialog"
qv_wait_focus "$dialog" || qv_fail "the serial-port dialog did not take the focus"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# The first row ("No serial port"), then the last one: COM32 (the highest number).
xdotool mousemove $((X + 60)) $((Y + 30)) click 1
xdotool key End
xdotool mousemove $((X + 52)) $((Y + 275)) click 1  # OK
qv_wait_log "Now use COM32 as primary COM-Port."
grep -q '^default com port=32' "$cfg" || qv_fail "the chosen port is not in cfg.ini: $(grep 'com port' "$cfg")"

# ---- the crash: no question, the port stays --------------------------------------------------------------
kill -KILL "$QV_PROGRAM_PID"
wait "$QV_PROGRAM_PID" 2>/dev/null || true
restart second
qv_wait_log "Started within"   # a question would hold the start
grep -q "Restore file" "$out" && qv_fail "the discarded board was offered"
grep -q '^default com port=32' "$cfg" || qv_fail "the chosen port was lost: $(grep 'com port' "$cfg")"

# ---- SIGTERM: settings written, the unsaved board kept --------------------------------------------------
main=$(qv_wait_window "quorvex" 10) || qv_fail "no main window: $(tail -n 20 "$out")"
read -r wx wy < <(qv_move_window "$main" 0 0) || qv_fail "the main window did not move"
xdotool windowfocus "$main" key ctrl+n
qv_wait_log "Add new board"
QV_PLACED=0
qv_place "toggle" 60 160
grep -q '^size-width=[0-9]' "$cfg" && qv_fail "cfg.ini holds a window size before the end"
kill -TERM "$QV_PROGRAM_PID"
qv_wait_exit 20 || qv_fail "quorvex did not end on SIGTERM: $(tail -n 20 "$out")"
(( QV_EXIT_CODE == 0 )) || qv_fail "quorvex ended with $QV_EXIT_CODE on SIGTERM"
grep -q "Asked to end (signal 15)" "$out" || qv_fail "the signal was not served: $(tail -n 20 "$out")"
grep -q '^size-width=[0-9]' "$cfg" || qv_fail "cfg.ini was not written at the end: $(cat "$cfg")"
grep -q '^default com port=32' "$cfg" || qv_fail "the chosen port was lost at the end"

restart third
question=$(qv_wait_window "quorvex" 30) || qv_fail "no recovery question: $(cat "$out")"
qv_key_until_log "$question" Return "Restore file: history/"
qv_wait_window '\* - quorvex' 30 >/dev/null || qv_fail "no restored, changed board: $(tail -n 20 "$out")"
echo "shutdown_settings: ok"
