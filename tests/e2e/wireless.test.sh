# Wireless channels between quorvex and a peer: a board holds a receiver on
# channel 3 driving a red lamp, and a switch held by the K key driving a
# transmitter on channel 5. quorvex creates a server from the Network menu;
# a peer written from the protocol connects, sets channel 3 (the lamp lights)
# and sees channel 5 follow the switch.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0

qv_private_stage
tests_dir=$(dirname "$QV_BOARD_NETS")
peer_script="$(dirname "$QV_E2E_LIB")/../circuit/data/wireless_peer.py"
board="$QV_E2E_DIR/wireless.qvx2"
"$tests_dir/wireless_board" "$board" || qv_fail "cannot write the board"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[Network]\r\nport=%s\r\n' "$port" >>"$QV_STAGE_DIR/cfg.ini"
out="$QV_E2E_DIR/quorvex.out"

qv_start_x
qv_launch quorvex "$board"
main=$(qv_wait_window "wireless.qvx2" 20) || qv_fail "no window for the board: $(cat "$out")"
read -r wx wy < <(qv_window_pos "$main")
qv_wait_greeting_gone

# Pixels of the lit lamp's colour inside the main window.
lit_pixels() { qv_colour_pixels "$1" "#FF6464"; }
dark=$(lit_pixels dark)
(( dark < 20 )) || qv_fail "the lamp is lit before any peer ($dark pixels)"

# Network > Start a server..., then the dialog's Start button (the port
# field holds the port of cfg.ini). The menu runs modal: a key sent once it
# shows reaches it.
before=$(qv_visible_windows)
xdotool windowfocus "$main" key alt+n
qv_wait_new_window "$before" 10 >/dev/null || qv_fail "the Network menu did not open: $(tail -n 20 "$out")"
xdotool key s
dialog=$(qv_wait_window "Start a server" 10) || qv_fail "no server dialog: $(tail -n 20 "$out")"
read -r dx dy < <(qv_window_pos "$dialog")
xdotool mousemove $((dx + 60)) $((dy + 103)) click 1
qv_wait_log "Server created on port $port"
qv_wait_window "wireless.qvx2 - quorvex - Server" 10 >/dev/null || qv_fail "the title does not say Server"

# The peer: it sets channel 3 and reports what the server tells it.
follow="$QV_E2E_DIR/peer.out"
python3 "$peer_script" follow "$port" 30 >"$follow" 2>&1 &
peer=$!
qv_wait_file_text "$follow" "greeted" 20 || qv_fail "the peer was not greeted: $(cat "$follow")"
for i in $(seq 1 30); do
  lit=$(lit_pixels lit)
  (( lit > 100 )) && break
  sleep 0.2
done
(( lit > 100 )) || qv_fail "the lamp did not light from channel 3 ($lit pixels)"

# The switch (K held down) turns channel 5 on, letting go turns it off.
xdotool windowfocus "$main" keydown k
qv_wait_file_text "$follow" "ston 5" 10 || { xdotool keyup k; qv_fail "channel 5 did not go on: $(cat "$follow")"; }
xdotool keyup k
qv_wait_file_text "$follow" "soff 5" 10 || qv_fail "channel 5 did not go off: $(cat "$follow")"
kill "$peer" 2>/dev/null || true

kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
xdotool windowfocus "$main" key alt+F4 2>/dev/null || kill "$QV_PROGRAM_PID"
qv_wait_exit 20 || qv_fail "quorvex did not end"
echo "wireless: ok (lamp $dark -> $lit pixels)"
