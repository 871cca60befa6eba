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
read -r wx wy < <(qv_window_pos "$main")
# Tooltips show in the window that has the keyboard focus.
xdotool windowfocus "$main"
qv_wait_focus "$main" || qv_fail "the main window did not take the focus: $(tail -n 20 "$out")"

# Canvas point to screen; region of a toolbar item (index -> left x of its icon);
# a 40 x 40 square of the canvas around a point (where the mouse's picture is).
item_x=(5 45 85 113 141 169 179 219 259 269 297 325 353 381 409 437 465 493 521 531 559 587 615 643 671 699 709 737)
cx() { echo $((wx + $1)); }
cy() { echo $((wy + menu + $1)); }
item_box() { echo "28x28+$((wx + ${item_x[$1]} - 2))+$((wy + menu + 3))"; }
around() { echo "40x40+$(( $(cx "$1") - 20 ))+$(( $(cy "$2") - 20 ))"; }
differs() { # file1 file2 region -> true when the region differs
  local n
  n=$(compare -metric AE "$1[$3]" "$2[$3]" null: 2>&1 || true)
  [[ "$n" =~ ^[0-9]+$ ]] && (( n > 20 ))
}
# file1 file2 region... (the screenshot last) -> true when every region differs
differ_all() {
  local a=$1 b=${!#} i
  for (( i = 2; i < $#; i++ )); do differs "$a" "$b" "${!i}" || return 1; done
}
click_canvas() { xdotool mousemove "$(cx "$1")" "$(cy "$2")" click 1; }

# The canvas starts below the menu bar: the first row of the toolbar's light
# background under the window's top edge; sets menu to the canvas's offset.
toolbar_below_menu() {
  local y p
  menu=""
  for y in $(seq 10 40); do
    p=$(convert "$1" -format "%[fx:int(255*p{$((wx + 700)),$((wy + y))}.r)]" info:)
    if (( p >= 245 )); then menu=$((y - 1)); return 0; fi
  done
  return 1
}
# The start panel: its dark picture fills the middle of the board area; the
# toolbar is drawn, the same as in the screenshot before.
start_panel_drawn() {
  local mid ok=1
  if toolbar_below_menu "$1"; then
    mid=$(convert "$1" -format "%[fx:int(255*p{$(cx 400),$(cy 400)}.b)]" info:)
    (( mid < 90 )) && [[ -f "$QV_E2E_DIR/start_before.png" ]] &&
      ! differs "$QV_E2E_DIR/start_before.png" "$1" "800x34+$wx+$((wy + menu))" && ok=0
  fi
  cp "$1" "$QV_E2E_DIR/start_before.png"
  return $ok
}
qv_shot_until start "no start panel below a toolbar below the menu bar" start_panel_drawn
shot="$QV_E2E_DIR/start.png"
echo "canvas at +0+$menu"

# Hovering the open button lights it up; resting on it shows its tooltip.
xdotool mousemove "$(cx 200)" "$(cy 20)" mousemove "$(cx 57)" "$(cy 17)"
qv_shot_until hovered "the hovered button does not light up" differ_all "$shot" "$(item_box 1)"
xdotool mousemove "$(cx 58)" "$(cy 18)"
qv_shot_until tooltip "no tooltip under the open button" differ_all "$shot" "200x30+$(cx 50)+$(cy 34)" "$(item_box 1)"

# The start panel's "New board" link opens a board: the wire button becomes enabled.
click_canvas 130 209
qv_wait_log "Add new board"
qv_wait_greeting_gone
xdotool mousemove "$(cx 400)" "$(cy 300)"
qv_shot_until board "the wire button is still disabled with a board open" differ_all "$shot" "$(item_box 11)"
board="$QV_E2E_DIR/board.png"

# The wire tool's button: selected after a click (once the board shows the
# tool's mouse picture, the button is no longer hovered), and the board takes wires.
click_canvas 337 17
xdotool mousemove "$(cx 400)" "$(cy 300)"
qv_shot_until wire_tool "the wire button does not show the tool as selected" \
  differ_all "$board" "$(item_box 11)" "$(around 400 300)"
wire="$QV_E2E_DIR/wire_tool.png"
# A wire from one grid point to another; undo becomes possible.
click_canvas 300 200
click_canvas 420 200
qv_wait_log "set wire"
xdotool mousemove "$(cx 400)" "$(cy 400)"
qv_shot_until wired "the undo button did not become enabled" differ_all "$wire" "$(item_box 6)" "$(around 400 400)"
wired="$QV_E2E_DIR/wired.png"

# Undo from the toolbar takes the wire away again (the snapshot before it is loaded).
click_canvas 191 17
qv_wait_log "to load 'history/"
xdotool mousemove "$(cx 400)" "$(cy 400)"
qv_shot_until undone "undo did not change the board" differ_all "$wired" "400x200+$(cx 200)+$(cy 150)"
undone="$QV_E2E_DIR/undone.png"

# Pause: the button is selected and the step button becomes enabled.
click_canvas 721 17
qv_wait_log "Activated pause"
xdotool mousemove "$(cx 400)" "$(cy 400)"
qv_shot_until paused "the pause button does not show the pause and the step button is not enabled" \
  differ_all "$undone" "$(item_box 26)" "$(item_box 27)"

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
