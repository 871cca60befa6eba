# The console's "checkupdate" against a server that takes every connection
# and never answers: the program answers a key (Ctrl+N) pressed right after
# the command within 11 seconds.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
srv="$QV_E2E_DIR/srv"
mkdir -p "$srv"
printf '{"hang": true, "log": "%s"}' "$srv/server.log" >"$srv/server.json"
qv_start_update_server "$srv/server.json"
export QUORVEX_UPDATE_BASE="$QV_UPDATE_SERVER"

out="$QV_E2E_DIR/quorvex.out"
qv_start_x
qv_launch quorvex
# The check at the start waits for the server too (10 s at most).
main=$(qv_wait_window "quorvex" 40) || qv_fail "no main window: $(cat "$out")"
qv_wait_log "Started within"
asked=$(wc -l <"$srv/server.log")
qv_console_command "checkupdate"
start=$(date +%s%N)
# Ctrl+N once the check has asked the server (which never answers).
for i in $(seq 1 100); do (( $(wc -l <"$srv/server.log") > asked )) && break; sleep 0.1; done
(( $(wc -l <"$srv/server.log") > asked )) || qv_fail "checkupdate did not ask the server: $(tail -n 20 "$out")"
xdotool windowfocus "$main" key ctrl+n
for i in $(seq 1 200); do grep -qF "Add new board" "$out" && break; sleep 0.1; done
took=$((($(date +%s%N) - start) / 1000000))
grep -qF "Add new board" "$out" || qv_fail "Ctrl+N was not answered: $(tail -n 20 "$out")"
(( took < 11000 )) || qv_fail "Ctrl+N was answered after $took ms"
grep -qF "  ..build -1 for Linux" "$out" || qv_fail "no report of the check: $(tail -n 20 "$out")"
echo "update checkupdate: ok (answered after $took ms)"
