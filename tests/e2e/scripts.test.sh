# A device type written in Lua: a script in scripts/ of the program folder (an
# XOR gate with a coloured body and a name) is found in the device chooser,
# placed between two switches and a lamp, and the lamp follows the gate's
# function. Then a board file that carries a hostile script (it tries to write
# a file and loops for ever) is opened: the program stays responsive and
# nothing is written.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
cat >"$QV_STAGE_DIR/scripts/xor.lua" <<'LUA'
-- Either input, not both.
function init()
  setID("$e2exor")
  setMenuName("Script XOR")
  setMenuCaption("Either input, not both")
  setMenuKind("logic")
  setName("XOR")
  setSize(2, 3)
  setColor(220, 40, 220)
  addInputLeft("", 0, 0)
  addInputLeft("", 1, 0)
  addOutputRight("", 0, 0)
end
function update(a, b) return a ~= b end
function close() end
function onClick() end
function whileClick() end
function noClick() end
LUA

qv_start_editor
grep -qF "Draft '\$e2exor'" "$out" && qv_fail "the script was refused: $(grep -F e2exor "$out")"

qv_place "toggle" 20 160
qv_place "toggle" 20 220
qv_place "Script XOR" 100 160
qv_place "LED" 160 160

# The body is drawn in the script's colour (purple: much red and blue, little green).
qv_screenshot "$QV_E2E_DIR/placed.png"
read -r r g b < <(convert "$QV_E2E_DIR/placed.png" -crop 6x6+$((wx + 88))+$((wy + 172)) +repage \
  -format "%[fx:int(255*mean.r)] %[fx:int(255*mean.g)] %[fx:int(255*mean.b)]\n" info:)
(( r > g + 60 && b > g + 60 )) || qv_fail "the scripted device is not purple ($r $g $b)"

# Wires: first switch -> upper input, second switch -> lower input, output -> lamp.
# The wire tool's key and the clicks are taken in the order they come: each
# wire is waited for in the log.
xdotool key F2
qv_at 40 160; qv_at 80 160
qv_wait_log "set wire" 1
qv_at 40 220; qv_at 80 180
qv_wait_log "set wire" 2
qv_at 120 160; qv_at 140 160
qv_wait_log "set wire" 3
# Back to the hand tool; the clicks on the switches come after the key and
# are taken after it.
xdotool key Escape
dark=$(qv_brightness dark 160 160)

qv_at 20 160; qv_wait_lamp 1 160 160 "the first switch"
qv_at 20 220; qv_wait_lamp 0 160 160 "both switches"
qv_at 20 160; qv_wait_lamp 1 160 160 "the second switch alone"
qv_at 20 220; qv_wait_lamp 0 160 160 "no switch"
grep -qF "Error in lua device" "$out" && qv_fail "the script reported errors: $(grep -F "Error in lua" "$out")"

# The hostile board: opened through the open dialog.
cp "$(dirname "$QV_E2E_LIB")/data/hostile.qvx2" "$QV_E2E_DIR/hostile.qvx2"
qv_open_through_dialog "$QV_E2E_DIR/hostile.qvx2"
qv_wait_window "hostile.qvx2" 20 >/dev/null || qv_fail "the hostile board did not open: $(tail -n 20 "$out")"
# Its click callback loops and takes the frame's script time, so its update
# is skipped until the type is stopped.
qv_wait_log "was skipped: the scripts of this frame used up their time"
qv_wait_log "is stopped: it ran too long"
# Still responsive: a new board opens at once.
started=$(date +%s%N)
xdotool windowfocus "$main" key ctrl+n
qv_wait_log "Add new board" 2
took=$(( ($(date +%s%N) - started) / 1000000 ))
(( took < 5000 )) || qv_fail "the program answered after $took ms"
if [[ -e "$QV_STAGE_DIR/pwned.txt" || -e "$QV_E2E_DIR/pwned.txt" ]]; then qv_fail "the hostile script wrote a file"; fi
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "scripts: ok"
