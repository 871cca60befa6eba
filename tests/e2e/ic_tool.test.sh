# Packs a board into an IC the way a user does: opens a board holding an AND
# gate with three loose wires, opens the IC tool (F8), binds two inputs and an
# output by clicks on the preview and the board, names the IC and saves it;
# the file appears in ics/. On a new board the IC is placed from the device
# chooser and wired to two switches and a lamp: the lamp follows AND. A
# caption edited with the caption tool changes on the board. After a restart
# the chooser offers the IC.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0

qv_private_stage
fixture="$QV_E2E_DIR/and gate nets.qvx2"
cp "$(dirname "$QV_E2E_LIB")/data/and_gate_nets.qvx2" "$fixture"
rm -f "$QV_STAGE_DIR"/ics/*.ic

out="$QV_E2E_DIR/quorvex.out"
qv_start_x
qv_launch quorvex "$fixture"
main=$(qv_wait_window "quorvex" 20) || qv_fail "no main window: $(cat "$out")"
read -r wx wy < <(qv_move_window "$main" 0 0) || qv_fail "the main window did not move"
qv_wait_window "and gate nets" 20 >/dev/null || qv_fail "the board did not open: $(tail -n 20 "$out")"
qv_wait_greeting_gone

# The IC tool, moved off the board.
xdotool windowfocus "$main" key F8
tool=$(qv_wait_window "Define IC" 10) || qv_fail "the IC tool did not open: $(tail -n 20 "$out")"
read -r cx cy < <(qv_move_window "$tool" 840 0) || qv_fail "the IC tool did not move"
qv_wait_focus "$tool" || qv_fail "the IC tool did not take the focus: $(tail -n 20 "$out")"

# A 3 x 3 IC centred in the 284 x 214 preview below y 240: grid point (tx, ty)
# at (112 + 20 tx, 77 + 20 ty). Binds a place ($1, $2 in grid points) with
# the menu entry $3 (1 input, 2 output) to the net at board point ($4, $5),
# and waits until the board marks that net (a black wire turns coloured).
wire_colour() {
  qv_screenshot "$QV_E2E_DIR/wire.png"
  convert "$QV_E2E_DIR/wire.png" -crop 1x1+$((wx + $1 + 10))+$((wy + $2)) +repage -format "%[fx:max(r,max(g,b))]" info:
}
# The place's menu runs modal: keys sent once it shows reach it, and the
# click on the board after the chosen entry comes after the choice.
bind() {
  local before i
  before=$(qv_visible_windows)
  xdotool mousemove $((cx + 112 + 20 * $1)) $((cy + 240 + 77 + 20 * $2)) click 1
  qv_wait_new_window "$before" 10 >/dev/null || qv_fail "no menu on the place $1,$2: $(tail -n 20 "$out")"
  if (( $3 == 1 )); then xdotool key Down Return; else xdotool key Down Down Return; fi
  qv_at "$4" "$5"
  for i in $(seq 1 50); do
    awk -v c="$(wire_colour "$4" "$5")" 'BEGIN { exit !(c > 0.4) }' && return 0
    sleep 0.2
  done
  qv_fail "the net at $4,$5 was not bound: $(tail -n 20 "$out")"
}
bind 0 1 1 350 318   # left place 0: input A
bind 0 2 1 350 338   # left place 1: input B
bind 3 1 2 470 318   # right place 0: the output
qv_screenshot "$QV_E2E_DIR/bound.png"

# The title, then Save.
xdotool windowfocus "$tool"
qv_wait_focus "$tool" || qv_fail "the IC tool did not take the focus back: $(tail -n 20 "$out")"
xdotool mousemove $((cx + 140)) $((cy + 14)) click 1
xdotool type --delay 20 "myand"
xdotool mousemove $((cx + 250)) $((cy + 485)) click 1
qv_wait_log "Save IC 'ics/myand_"
# The line comes before the writing; the file gets its name once it is whole.
for i in $(seq 1 50); do
  saved=$(ls "$QV_STAGE_DIR"/ics/myand_*.ic 2>/dev/null | head -n 1 || true)
  [[ -s "$saved" ]] && break
  sleep 0.1
done
[[ -s "$saved" ]] || qv_fail "no IC file in ics/: $(ls "$QV_STAGE_DIR/ics")"

# A new board with the IC, two switches and a lamp.
xdotool windowfocus "$main" key Escape ctrl+n
qv_wait_log "Add new board"
qv_place "myand" 200 209
qv_place "toggle" 100 209
qv_place "toggle" 100 289
qv_place "LED" 280 209
xdotool key F2
qv_at 120 209; qv_at 180 209
qv_wait_log "set wire" 1
qv_at 120 289; qv_at 180 229
qv_wait_log "set wire" 2
qv_at 240 209; qv_at 260 209
qv_wait_log "set wire" 3
xdotool key Escape

dark=$(qv_brightness dark 280 209)
# One switch: AND stays off, once the switch and its wire show it on.
qv_at 100 209
qv_wait_redrawn one 80 194 70 30 dark "a click on the first switch"
one=$(qv_brightness one 280 209)
awk -v d="$dark" -v l="$one" 'BEGIN { exit !(l < d + 0.05) }' || qv_fail "the lamp lit with one input on ($dark -> $one)"
qv_at 100 289   # both switches: the lamp lights
qv_wait_lamp 1 280 209 "both inputs on"
qv_at 100 209   # one off again: dark
qv_wait_lamp 0 280 209 "the first input off again"

# A caption: add one (F5 and a click), open it with a double click, type.
# The board knows a caption's extent once it has drawn it, so the double
# click waits until the caption is on the screen, and both its presses land
# on the point that made the caption, which lies inside it wherever the grid
# falls.
xdotool key F5
qv_at 300 409
qv_wait_log "add caption"
crop="200x60+$((wx + 280))+$((wy + 394))"
inked=0
for i in $(seq 1 50); do
  qv_screenshot "$QV_E2E_DIR/caption_before.png"
  inked=$(convert "$QV_E2E_DIR/caption_before.png" -crop "$crop" +repage -colorspace gray -threshold 30% -negate \
    -format "%[fx:round(mean*w*h)]" info:)
  (( inked > 100 )) && break   # the text, not just the mode's pointer
  sleep 0.2
done
(( inked > 100 )) || qv_fail "the new caption was not drawn ($inked dark pixels)"
xdotool mousemove $((wx + 300)) $((wy + 409)) click --repeat 2 --delay 80 1
qv_wait_window "Edit caption" 10 >/dev/null || qv_fail "the caption tool did not open: $(tail -n 20 "$out")"
(( $(grep -cF "add caption" "$out") == 1 )) || qv_fail "the double click added a caption: $(tail -n 20 "$out")"
# The tool's text field takes the keys from its showing on, and the typed
# text reaches it before the Escape reaches the board.
xdotool type --delay 20 "WIDE CAPTION TEXT"
xdotool windowfocus "$main" key Escape
for i in $(seq 1 20); do
  qv_screenshot "$QV_E2E_DIR/caption_after.png"
  differ=$(compare -metric AE -fuzz 10% "$QV_E2E_DIR/caption_before.png[$crop]" "$QV_E2E_DIR/caption_after.png[$crop]" null: 2>&1 || true)
  [[ "$differ" =~ ^[0-9]+$ ]] && (( differ > 100 )) && break
  sleep 0.2
done
[[ "$differ" =~ ^[0-9]+$ ]] && (( differ > 100 )) || qv_fail "the caption did not change on the board ($differ pixels)"

# A restart: the chooser offers the IC.
kill "$QV_PROGRAM_PID"
qv_wait_exit 20 || qv_fail "quorvex did not end"
# The killed run's unsaved boards are not what this test is about: without
# its snapshots the restart asks no recovery question.
rm -rf "$QV_STAGE_DIR/history"
QV_PLACED=0
qv_launch quorvex
main=$(qv_wait_window "quorvex" 20) || qv_fail "no main window after the restart: $(cat "$out")"
read -r wx wy < <(qv_move_window "$main" 0 0) || qv_fail "the main window did not move after the restart"
xdotool windowfocus "$main" key ctrl+n
qv_wait_log "Add new board"
qv_place "myand" 200 209
# Closing asks whether to save the changed board: Tab Return says no.
before=$(qv_visible_windows)
xdotool windowfocus "$main" key alt+F4 2>/dev/null || kill "$QV_PROGRAM_PID"
question=$(qv_wait_new_window "$before" 20) || qv_fail "no save question on closing: $(tail -n 20 "$out")"
qv_wait_focus "$question" || qv_fail "the save question did not take the focus"
xdotool key Tab Return 2>/dev/null || true
qv_wait_exit 20 || kill "$QV_PROGRAM_PID"
echo "ic_tool: ok"
