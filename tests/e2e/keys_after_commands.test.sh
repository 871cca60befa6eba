# Keys go to the text whose caret blinks: in a script tab, letters typed
# before and after each command that takes the keyboard for a while (Ctrl+S,
# File > Save by the mouse, the toolbar's Save, Save As, Import with a name
# already taken, which brings a notice and the save dialog, Try now!, and the
# question that closing another changed script tab asks) all reach the
# text, in the order they were typed; the saved file holds them.
source "$QV_E2E_LIB"
mkdir -p "$QV_E2E_DIR/work"
qv_start_on_script keys.lua '-- notes \r\nfunction init()\r\n  setID("$keysback") setName("K") setSize(2, 2)\r\n  addOutputRight("q", 0, 0)\r\nend\r\nfunction update() return 1 end\r\n' toolbar
# The name Import would take is taken: it brings a notice and the save dialog.
printf -- '-- another script\r\n' >"$QV_STAGE_DIR/scripts/keys.lua"

# The board area starts below the menu bar and the toolbar; the text area's
# lines are $lh pixels apart below $top; the editor's buttons lie along the
# bottom of the board area. The toolbar's Save is its third item; File > Save lies
# at (42, 122) of the File menu.
top=79 lh=19 buttons=598 import_x=400 save_x=97 save_y=36
line_y() { echo $((top + ($1 - 1) * lh + lh / 2)); }
rest=$'function init()\n  setID("$keysback") setName("K") setSize(2, 2)\n  addOutputRight("q", 0, 0)\nend\nfunction update() return 1 end'
typed=""

# Types $1 into the main window and waits until the script's text holds it
# after what was typed before.
type_in() {
  # When a dialog closes, a window manager gives the main window the
  # keyboard back; the virtual X server has none to do so.
  if [[ "$(xdotool getwindowfocus)" != "$main" ]]; then
    xdotool windowfocus "$main"
    qv_wait_focus "$main" || qv_fail "the main window did not take the focus back"
  fi
  xdotool type --delay 40 "$1"
  typed+=$1
  qv_wait_kept_text "-- notes $typed"$'\n'"$rest"
}

# Waits until file $1 changes from the state $2 (stat's inode and time).
wait_written() {
  local i
  for i in $(seq 1 100); do [[ $(stat -c '%i %y' "$1" 2>/dev/null) != "$2" ]] && return 0; sleep 0.1; done
  qv_fail "$1 was not written: $(tail -n 20 "$out")"
}

# Clicks the item at ($2, $3) of the menu that a click at ($1, 10) of the
# menu bar opens, once the menu shows.
menu_item() {
  local before menu
  before=$(qv_visible_windows)
  qv_at "$1" 10
  menu=$(qv_wait_new_window "$before" 20) || qv_fail "the menu did not open"
  qv_wait_drawn "$menu" || qv_fail "the menu was never drawn"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$menu")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

# The caret at the end of the first line.
qv_at 700 "$(line_y 1)"
type_in "a"

# ---- Ctrl+S -------------------------------------------------------------------------------------
state=$(stat -c '%i %y' "$script")
xdotool key ctrl+s
wait_written "$script" "$state"
type_in "b"

# ---- File > Save by the mouse -------------------------------------------------------------------
state=$(stat -c '%i %y' "$script")
menu_item 20 42 122
wait_written "$script" "$state"
type_in "c"

# ---- the toolbar's Save -------------------------------------------------------------------------
state=$(stat -c '%i %y' "$script")
qv_at "$save_x" "$save_y"
wait_written "$script" "$state"
type_in "d"

# ---- Save As ------------------------------------------------------------------------------------
script="$QV_E2E_DIR/work/keys.lua"
xdotool key ctrl+shift+s
dialog=$(qv_wait_window "Save as" 20) || qv_fail "no save dialog"
qv_wait_focus "$dialog" || qv_fail "the save dialog did not take the focus"
xdotool type --delay 20 "$script"
xdotool key Return
for i in $(seq 1 100); do [[ -s "$script" ]] && break; sleep 0.1; done
[[ -s "$script" ]] || qv_fail "Save As wrote nothing: $(tail -n 20 "$out")"
qv_wait_log "Start saving of '$script'"
type_in "e"

# ---- Import: a notice, then the save dialog -----------------------------------------------------
imported="$QV_STAGE_DIR/scripts/keys2.lua"
# Held for a moment, as a user clicks: frames pass between the press and the release.
xdotool mousemove $((wx + import_x)) $((wy + buttons)) mousedown 1 sleep 0.3 mouseup 1
qv_close_notice
dialog=$(qv_wait_window "Save as" 20) || qv_fail "no save dialog after the notice"
qv_wait_focus "$dialog" || qv_fail "the save dialog did not take the focus"
xdotool type --delay 20 "$imported"
xdotool key Return
qv_wait_log "Reloaded lua script"
script=$imported
type_in "f"

# ---- Try now! -----------------------------------------------------------------------------------
qv_at "$import_x" "$buttons"
qv_wait_log "Reloaded lua script" 2
type_in "g"

# ---- a question: another changed script tab closed without saving -------------------------------
xdotool key ctrl+l
qv_wait_log "Create new lua thing"
qv_wait_window "Untitled" 20 >/dev/null || qv_fail "no new script tab"
qv_at 700 "$(line_y 1)"
xdotool type --delay 40 "zz"
question=""
for i in $(seq 1 50); do
  xdotool key ctrl+F4
  question=$(qv_wait_window '^Untitled - quorvex$' 2) && break
done
[[ -n "$question" ]] || qv_fail "closing the changed script tab asked nothing: $(tail -n 20 "$out")"
qv_key_until_log "$question" alt+n "without saving"
qv_wait_window "keys2.lua" 20 >/dev/null || qv_fail "the script's tab did not come back"
type_in "h"

# ---- the saved file -----------------------------------------------------------------------------
state=$(stat -c '%i %y' "$script")
xdotool key ctrl+s
wait_written "$script" "$state"
expected="-- notes abcdefgh"$'\r\n'"${rest//$'\n'/$'\r\n'}"$'\r\n'
actual=$(cat "$script"; echo .)
actual=${actual%.}
[[ "$actual" == "$expected" ]] || qv_fail "the saved script differs:
$(tr -d '\r' <"$script")"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "keys_after_commands: ok"
