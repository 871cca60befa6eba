# The staged quorvex starts under X, logs its build and either shows a window
# or ends cleanly on its own. It runs from a copy of the stage folder with a
# settings file, so that the first-start questions do not come up.
source "$QV_E2E_LIB"
# Qt's system libraries (D-Bus, fontconfig) keep a few allocations to the
# end; they are not the program's, so the exit code does not count them.
export ASAN_OPTIONS=detect_leaks=0
cp -r "$QV_STAGE_DIR" "$QV_E2E_DIR/stage"
QV_STAGE_DIR="$QV_E2E_DIR/stage"
printf '[Language]\r\n' >"$QV_STAGE_DIR/cfg.ini"
export XDG_DATA_HOME="$QV_E2E_DIR/data" XDG_CONFIG_HOME="$QV_E2E_DIR/config" XDG_CACHE_HOME="$QV_E2E_DIR/cache"
qv_start_x
qv_launch quorvex

if id=$(qv_wait_window "quorvex" 20); then
  qv_screenshot "$QV_E2E_DIR/smoke.png"
  echo "window $id shown; screenshot $QV_E2E_DIR/smoke.png"
  # The exit command of the file menu (Alt+F4).
  xdotool windowfocus "$id" key alt+F4 2>/dev/null || kill "$QV_PROGRAM_PID"
  qv_wait_exit 20 || qv_fail "quorvex did not end after its window was closed"
else
  qv_wait_exit 1 || qv_fail "quorvex neither showed a window nor ended"
  [[ "$QV_EXIT_CODE" == 0 ]] || qv_fail "quorvex ended with exit code $QV_EXIT_CODE: $(cat "$QV_E2E_DIR/quorvex.out")"
fi
grep -q "quorvex build [0-9]" "$QV_E2E_DIR/quorvex.out" || qv_fail "no start line in the log: $(cat "$QV_E2E_DIR/quorvex.out")"
echo "smoke: ok"
