# The hand-over to the updater is a clean exit. quorvex runs with a changed
# board at a placement of our own; Ctrl+U finds a newer build, Yes and "No"
# to saving hand over to the updater, which finds everything up to date and
# starts quorvex again. That start is asked at once about the newer build
# (before its main window exists); Yes hands over again. The third start
# asks nothing (no boards to restore) and opens where the window was.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
stage=$(cd "$QV_STAGE_DIR" && pwd -P)
src=$(cd "$(dirname "$QV_E2E_LIB")/../.." && pwd)
srv="$QV_E2E_DIR/srv"
mkdir -p "$srv"
# The version question: none at the first start, a newer build for Ctrl+U
# and the second start, none after that. The list: the installed quorvex.
python3 - "$src/res/version.bin" "$stage" "$srv" <<'PY'
import hashlib, json, sys
version_bin, stage, srv = sys.argv[1:4]
build = int.from_bytes(open(version_bin, "rb").read(4), "little")
newer = "%d\n" % (build + 1)
listing = "quorvex|%s\n" % hashlib.md5(open(stage + "/quorvex", "rb").read()).hexdigest()
json.dump({"versions": ["", newer, newer, ""], "list": listing, "log": srv + "/server.log"},
          open(srv + "/server.json", "w"))
PY
qv_start_update_server "$srv/server.json"
export QUORVEX_UPDATE_BASE="$QV_UPDATE_SERVER"

# The window keys of cfg.ini as "x y width height state".
placement() {
  local k line out=""
  for k in pos-x pos-y size-width size-height state; do
    line=$(grep -a "^$k=" "$stage/cfg.ini" | tr -d '\r')
    out+="${line#*=} "
  done
  echo "${out% }"
}
qv_start_editor
qv_move_window "$main" 140 90 >/dev/null || qv_fail "the main window did not move"
xdotool windowsize "$main" 900 640
for i in $(seq 1 50); do
  eval "$(xdotool getwindowgeometry --shell "$main")"
  [[ "$WIDTH $HEIGHT" == "900 640" ]] && break
  sleep 0.1
done
before="$X $Y $WIDTH $HEIGHT"
[[ "$before" == "140 90 900 640" ]] || qv_fail "the main window is at $before, not where it was put"
read -r wx wy < <(qv_window_pos "$main")
qv_place "toggle" 60 160
first=$QV_PROGRAM_PID

# Ctrl+U: the newer build; Yes, then "No" to saving the board.
shown=$(qv_visible_windows)
xdotool windowfocus "$main" key ctrl+u
qv_wait_log "Update available: from "
question=$(qv_wait_new_window "$shown" 30) || qv_fail "no update question after Ctrl+U"
shown=$(qv_visible_windows)
qv_answer_window "$question" Return
save=$(qv_wait_new_window "$shown" 30) || qv_fail "no save question before the hand-over"
qv_answer_window "$save" n
qv_wait_log "Try to update"
for i in $(seq 1 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && qv_fail "quorvex did not end for the update: $(tail -n 20 "$out")"
QV_PROGRAM_PID=""
[[ -z "$(find "$stage/history" -name '*.tmp')" ]] || qv_fail "the hand-over left snapshots: $(ls -R "$stage/history")"
# The placement of the window (its size without the menu bar).
after_first=$(placement)
[[ "$after_first" =~ ^$X\ $Y\ $WIDTH\ ([0-9]+)\ restored$ ]] &&
  (( BASH_REMATCH[1] > HEIGHT - 60 && BASH_REMATCH[1] <= HEIGHT )) ||
  qv_fail "cfg.ini holds '$after_first' for a window at $before"

# The second start asks about the newer build before its window exists: Yes.
qv_wait_file_text "$out" "Files updated: 0, failed: 0" 60 || qv_fail "the updater did not run: $(tail -n 20 "$out")"
qv_wait_log "Update available: from " 2
question=$(qv_wait_window "quorvex" 30) || qv_fail "no question at the second start: $(tail -n 20 "$out")"
qv_answer_window "$question" Return
qv_wait_log "Try to update" 2
[[ "$(placement)" == "$after_first" ]] || qv_fail "the hand-over at start-up changed the placement: $(placement)"

# The third start: no recovery question (it gets to the end of its start on
# its own), the window where it was.
qv_wait_log "Files updated: 0, failed: 0" 2
qv_wait_log "Started within" 2
grep -q "Restore file" "$out" && qv_fail "a board was restored"
# The earlier copies are gone: the one quorvex window is the third's.
main=$(qv_wait_window "quorvex" 20) || qv_fail "no third quorvex: $(tail -n 20 "$out")"
QV_PROGRAM_PID=$(xdotool getwindowpid "$main")
for i in $(seq 1 50); do
  eval "$(xdotool getwindowgeometry --shell "$main")"
  [[ "$X $Y $WIDTH $HEIGHT" == "$before" ]] && break
  sleep 0.1
done
[[ "$X $Y $WIDTH $HEIGHT" == "$before" ]] ||
  qv_fail "the window opened at $X $Y $WIDTH $HEIGHT instead of $before"
qv_screenshot "$QV_E2E_DIR/third.png"
[[ "$(grep -c 'getfile.php' "$srv/server.log" || true)" == 0 ]] || qv_fail "files were downloaded"
echo "update handover: ok"
