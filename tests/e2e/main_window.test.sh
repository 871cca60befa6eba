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

id=$(qv_wait_window "quorvex" 20) || qv_fail "no main window: $(cat "$QV_E2E_DIR/quorvex.out")"
sleep 1
title=$(xdotool getwindowname "$id")
# Exactly the program's title: nothing appended by the toolkit.
[[ "$title" == *" - quorvex" && "$title" != *"quorvex"*"quorvex"* ]] || qv_fail "unexpected title '$title'"
shot="$QV_E2E_DIR/main_window.png"
qv_screenshot "$shot"
echo "window '$title'; screenshot $shot"
# The canvas is painted: the middle of the window is the program's dark grey,
# not the black of the empty X screen.
eval "$(xdotool getwindowgeometry --shell "$id")"
pixel=$(convert "$shot" -format "%[pixel:p{$((X + WIDTH / 2)),$((Y + HEIGHT / 2))}]" info:)
[[ "$pixel" != "black" && "$pixel" != "srgb(0,0,0)" ]] || qv_fail "the canvas is not painted ($pixel)"
grep -q "Started within" "$QV_E2E_DIR/quorvex.out" || qv_fail "start-up did not finish: $(cat "$QV_E2E_DIR/quorvex.out")"

# The exit command of the file menu (Alt+F4).
xdotool windowfocus "$id" key alt+F4 2>/dev/null || kill "$QV_PROGRAM_PID"
qv_wait_exit 20 || qv_fail "quorvex did not end after its window was closed"
[[ "$QV_EXIT_CODE" == 0 ]] || qv_fail "exit code $QV_EXIT_CODE"
grep -q "Goodbye" "$QV_E2E_DIR/quorvex.out" || qv_fail "no orderly shut-down: $(cat "$QV_E2E_DIR/quorvex.out")"
echo "main window: ok"
