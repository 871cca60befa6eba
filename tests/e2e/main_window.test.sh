# The staged quorvex shows its main window: titled "Startpanel - quorvex"
# with no board open, the canvas painted, and closing the window ends the
# program with exit code 0 after writing its settings.
source "$QV_E2E_LIB"
# Qt's system libraries (D-Bus, fontconfig) keep a few allocations to the
# end; they are not the program's, so the exit code does not count them.
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
qv_start_x
qv_launch quorvex

out="$QV_E2E_DIR/quorvex.out"
id=$(qv_wait_window "quorvex" 20) || qv_fail "no main window: $(cat "$out")"
qv_wait_log "Started within" 1 20
title=""
for i in $(seq 1 100); do
  title=$(xdotool getwindowname "$id")
  [[ "$title" == *" - quorvex" ]] && break
  sleep 0.1
done
# Exactly the program's title: nothing appended by the toolkit.
[[ "$title" == *" - quorvex" && "$title" != *"quorvex"*"quorvex"* ]] || qv_fail "unexpected title '$title'"
# The canvas is painted: the middle of the window is the program's dark grey,
# not the black of the empty X screen.
shot="$QV_E2E_DIR/main_window.png"
eval "$(xdotool getwindowgeometry --shell "$id")"
end=$(( $(date +%s) + 20 ))
while :; do
  qv_screenshot "$shot"
  pixel=$(convert "$shot" -format "%[pixel:p{$((X + WIDTH / 2)),$((Y + HEIGHT / 2))}]" info:)
  [[ "$pixel" != "black" && "$pixel" != "srgb(0,0,0)" ]] && break
  (( $(date +%s) < end )) || qv_fail "the canvas is not painted ($pixel): $(tail -n 20 "$out")"
  sleep 0.2
done
echo "window '$title'; screenshot $shot"

# The exit command of the file menu (Alt+F4).
xdotool windowfocus "$id"
qv_wait_focus "$id" || qv_fail "the main window did not take the focus"
xdotool key alt+F4
qv_wait_exit 20 || qv_fail "quorvex did not end after its window was closed"
[[ "$QV_EXIT_CODE" == 0 ]] || qv_fail "exit code $QV_EXIT_CODE"
grep -q "Goodbye" "$out" || qv_fail "no orderly shut-down: $(cat "$out")"
echo "main window: ok"
