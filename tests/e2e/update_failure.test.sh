# A failed update is reported: against a server that cannot be reached, one
# whose list is an HTML error page and one whose list is empty, the updater
# window's last line says that the update failed and why, the updater ends
# with exit code 1, and the real quorvex, started again, shows the notice
# that the update did not happen (and asks nothing about a new version).
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
stage=$(cd "$QV_STAGE_DIR" && pwd -P)
srv="$QV_E2E_DIR/srv"
mkdir -p "$srv"
printf '{"versions": ["99999"], "list": "", "log": "%s"}' "$srv/server.log" >"$srv/server.json"
qv_start_update_server "$srv/server.json"
restarted=""
trap 'rc=$?; [[ -n "$restarted" ]] && kill "$restarted" 2>/dev/null; qv_cleanup $rc' EXIT
here=$QV_UPDATE_SERVER
qv_start_x

n=0
while IFS='|' read -r what base list why; do
  n=$((n + 1))
  printf '{"versions": ["99999"], "list": "%s", "log": "%s"}' "$list" "$srv/server.log" >"$srv/server.json"
  out="$QV_E2E_DIR/update$n.out"
  QUORVEX_UPDATE_BASE="$base" "$QV_STAGE_DIR/update" >"$out" 2>&1 &
  QV_PROGRAM_PID=$!
  window=$(qv_wait_window "quorvex updater" 30) || qv_fail "$what: no updater window: $(cat "$out")"
  qv_wait_file_text "$out" "Update failed: $why" 30 || qv_fail "$what: no failure line: $(cat "$out")"
  qv_screenshot "$QV_E2E_DIR/updater$n.png"
  qv_wait_exit 30 || qv_fail "$what: the updater did not end: $(cat "$out")"
  [[ "$QV_EXIT_CODE" == 1 ]] || qv_fail "$what: the updater ended with $QV_EXIT_CODE: $(cat "$out")"

  # quorvex again, with the notice (its output goes where the updater's went).
  qv_wait_file_text "$out" "The update did not happen: $why" 30 || qv_fail "$what: no report in quorvex: $(cat "$out")"
  main=$(qv_wait_window 'quorvex' 20) || qv_fail "$what: quorvex did not start again: $(cat "$out")"
  restarted=$(xdotool getwindowpid "$main")
  QV_PROGRAM_PID=$restarted
  notice=$(qv_wait_notice) || qv_fail "$what: no notice: $(cat "$out")"
  qv_screenshot "$QV_E2E_DIR/notice$n.png"
  grep -q "Update available" "$out" && qv_fail "$what: quorvex asked about the new version again"
  # The next row's quorvex must not find this one still ending.
  kill "$restarted"
  for i in $(seq 1 300); do kill -0 "$restarted" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$restarted" 2>/dev/null && qv_fail "$what: quorvex did not end within 30 s of SIGTERM"
  restarted=""
  QV_PROGRAM_PID=""
done <<TABLE
unreachable|http://127.0.0.1:1/||no answer from the update server
error page|$here|<html><head><title>500</title></head><body>Internal Server Error</body></html>|the server's answer is no file list
empty list|$here||the file list is empty
TABLE
echo "update failure: ok (screenshots in $QV_E2E_DIR)"
