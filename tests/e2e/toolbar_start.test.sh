# The toolbar and the start panel of the staged quorvex: with no file the
# start panel shows, its "New board" link opens a board; the toolbar's tool,
# pause and undo buttons change their own look and the board; hovering a
# button shows its tooltip; the desktop files for the user are written with
# Exec naming the staged program.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage toolbar
qv_start_x
out="$QV_E2E_DIR/quorvex.out"
qv_launch quorvex
main=$(qv_wait_window "quorvex" 20) || qv_fail "no main window: $(cat "$out")"
qv_wait_log "Started within"
sleep 1
read -r wx wy < <(qv_window_pos "$main")
xdotool windowfocus "$main"
sleep 0.3

# The canvas starts below the menu bar: the first row of the toolbar's light
# background under the window's top edge.
shot="$QV_E2E_DIR/start.png"
qv_screenshot "$shot"
menu=""
for y in $(seq 10 40); do
  p=$(convert "$shot" -format "%[fx:int(255*p{$((wx + 700)),$((wy + y))}.r)]" info:)
  if (( p >= 245 )); then menu=$y; break; fi
done
[[ -n "$menu" ]] || qv_fail "no toolbar below the menu bar"
menu=$((menu - 1))
echo "canvas at +0+$menu"
# Canvas point to screen; region of a toolbar item (index -> left x of its icon).
item_x=(5 45 85 113 141 169 179 219 259 269 297 325 353 381 409 437 465 493 521 531 559 587 615 643 671 699 709 737)
cx() { echo $((wx + $1)); }
cy() { echo $((wy + menu + $1)); }
item_box() { echo "28x28+$((wx + ${item_x[$1]} - 2))+$((wy + menu + 3))"; }
differs() { # file1 file2 region -> true when the region differs
  local n
  n=$(compare -metric AE "$1[$3]" "$2[$3]" null: 2>&1 || true)
  [[ "$n" =~ ^[0-9]+$ ]] && (( n > 20 ))
}
click_canvas() { xdotool mousemove "$(cx "$1")" "$(cy "$2")" click 1; sleep 0.5; }

# The start panel: its dark picture fills the middle of the board area.
mid=$(convert "$shot" -format "%[fx:int(255*p{$(cx 400),$(cy 400)}.b)]" info:)
(( mid < 90 )) || qv_fail "no start panel in the board area (blue $mid)"

# Hovering the open button shows its tooltip.
xdotool mousemove "$(cx 200)" "$(cy 20)"
sleep 0.3
xdotool mousemove "$(cx 57)" "$(cy 17)"
sleep 0.3
xdotool mousemove "$(cx 58)" "$(cy 18)"
sleep 2
tip="$QV_E2E_DIR/tooltip.png"
qv_screenshot "$tip"
differs "$shot" "$tip" "200x30+$(cx 50)+$(cy 34)" || qv_fail "no tooltip under the open button"
differs "$shot" "$tip" "$(item_box 1)" || qv_fail "the hovered button does not light up"

# The start panel's "New board" link opens a board.
click_canvas 130 209
qv_wait_log "Add new board"
sleep 1
xdotool mousemove "$(cx 400)" "$(cy 300)"
sleep 0.5
board="$QV_E2E_DIR/board.png"
qv_screenshot "$board"
differs "$shot" "$board" "$(item_box 11)" || qv_fail "the wire button is still disabled with a board open"

# The wire tool's button: selected after a click, and the board takes wires.
click_canvas 337 17
xdotool mousemove "$(cx 400)" "$(cy 300)"
sleep 0.5
wire="$QV_E2E_DIR/wire_tool.png"
qv_screenshot "$wire"
differs "$board" "$wire" "$(item_box 11)" || qv_fail "the wire button does not show the tool as selected"
# A wire from one grid point to another; undo becomes possible.
click_canvas 300 200
click_canvas 420 200
qv_wait_log "set wire"
xdotool mousemove "$(cx 400)" "$(cy 400)"
sleep 0.5
wired="$QV_E2E_DIR/wired.png"
qv_screenshot "$wired"
differs "$wire" "$wired" "$(item_box 6)" || qv_fail "the undo button did not become enabled"

# Undo from the toolbar takes the wire away again.
click_canvas 191 17
xdotool mousemove "$(cx 400)" "$(cy 400)"
sleep 0.5
undone="$QV_E2E_DIR/undone.png"
qv_screenshot "$undone"
differs "$wired" "$undone" "400x200+$(cx 200)+$(cy 150)" || qv_fail "undo did not change the board"

# Pause: the button is selected and the step button becomes enabled.
click_canvas 721 17
qv_wait_log "Activated pause"
xdotool mousemove "$(cx 400)" "$(cy 400)"
sleep 0.5
paused="$QV_E2E_DIR/paused.png"
qv_screenshot "$paused"
differs "$undone" "$paused" "$(item_box 26)" || qv_fail "the pause button does not show the pause"
differs "$undone" "$paused" "$(item_box 27)" || qv_fail "the step button did not become enabled"

# The desktop files of this user, with Exec naming the staged program.
entry="$XDG_DATA_HOME/applications/quorvex.desktop"
[[ -f "$entry" ]] || qv_fail "no desktop entry: $(ls -R "$XDG_DATA_HOME" 2>&1)"
grep -qxF "Exec=\"$QV_STAGE_DIR/quorvex\" %f" "$entry" || qv_fail "Exec does not name the staged program: $(cat "$entry")"
mime="$XDG_DATA_HOME/mime/packages/quorvex.xml"
grep -qF '<glob pattern="*.qvx2"/>' "$mime" && grep -qF '<glob pattern="*.ic"/>' "$mime" ||
  qv_fail "the MIME package lacks a glob: $(cat "$mime")"
[[ -f "$XDG_DATA_HOME/icons/hicolor/48x48/apps/quorvex.png" ]] || qv_fail "no program icon"
grep -qF "application/x-quorvex-board=quorvex.desktop" "$XDG_CONFIG_HOME/mimeapps.list" ||
  qv_fail "no default handler set: $(cat "$XDG_CONFIG_HOME/mimeapps.list" 2>&1)"
echo "toolbar and start panel: ok ($QV_E2E_DIR)"
