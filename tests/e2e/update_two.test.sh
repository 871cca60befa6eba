# One updater at a time: two updaters started together on one installation
# (no display) against a server that sends its file 2 bytes a second; one
# does the update, the other says that an updater is running and ends with
# exit code 2 at once, without asking the server, changing a file or
# starting quorvex. Then an updater killed during its download leaves its
# temporary file, and the next one removes it.
source "$QV_E2E_LIB"
qv_private_stage
stage=$(cd "$QV_STAGE_DIR" && pwd -P)
srv="$QV_E2E_DIR/srv"
mkdir -p "$srv"
printf '#!/bin/sh\npwd >> restarted\n' >"$stage/quorvex"
chmod +x "$stage/quorvex"
content="0123456789"
config() { printf '{"files": {"data/slow.txt": "%s"}, "drip": [%s], "log": "%s"}' "$content" "$1" "$srv/server.log" >"$srv/server.json"; }
config '"data/slow.txt"'
qv_start_update_server "$srv/server.json"
updaters=()
trap 'rc=$?; kill "${updaters[@]}" 2>/dev/null || true; qv_cleanup $rc' EXIT
export QUORVEX_UPDATE_BASE="$QV_UPDATE_SERVER"
unset DISPLAY

start=$(date +%s%N)
"$stage/update" >"$QV_E2E_DIR/a.out" 2>&1 &
a=$!
"$stage/update" >"$QV_E2E_DIR/b.out" 2>&1 &
b=$!
updaters=("$a" "$b")
# When each one ends (ms after the start).
ta=""; tb=""
for i in $(seq 1 600); do
  now=$((($(date +%s%N) - start) / 1000000))
  [[ -z "$ta" ]] && ! kill -0 "$a" 2>/dev/null && ta=$now
  [[ -z "$tb" ]] && ! kill -0 "$b" 2>/dev/null && tb=$now
  [[ -n "$ta" && -n "$tb" ]] && break
  sleep 0.1
done
[[ -n "$ta" && -n "$tb" ]] || qv_fail "the updaters did not end"
ra=0; rb=0
wait "$a" || ra=$?
wait "$b" || rb=$?
updaters=()
if [[ "$ra" == 2 ]]; then busy=a; done_=b; rbusy=$ra; rdone=$rb; tbusy=$ta; tdone=$tb
else busy=b; done_=a; rbusy=$rb; rdone=$ra; tbusy=$tb; tdone=$ta; fi
[[ "$rbusy" == 2 && "$rdone" == 0 ]] ||
  qv_fail "exit codes $ra and $rb instead of 0 and 2: $(cat "$QV_E2E_DIR/a.out" "$QV_E2E_DIR/b.out")"
grep -q "Another updater is already running" "$QV_E2E_DIR/$busy.out" || qv_fail "the second updater did not say why"
grep -q "Files updated: 1, failed: 0" "$QV_E2E_DIR/$done_.out" || qv_fail "no update: $(cat "$QV_E2E_DIR/$done_.out")"
(( tdone >= 4000 )) || qv_fail "the download took $tdone ms only"
# The second one was gone while the first still downloaded.
(( tbusy < tdone - 2000 )) || qv_fail "the busy updater ended after $tbusy ms, the other after $tdone ms"
[[ "$(cat "$stage/data/slow.txt")" == "$content" ]] || qv_fail "the file was not updated"
[[ "$(grep -c getdb.php "$srv/server.log")" == 1 ]] || qv_fail "the list was asked for more than once"
qv_wait_file_text "$stage/restarted" "$stage" 20 || qv_fail "quorvex was not started again"
# Both updaters have ended, so no start is still to come once no started
# copy (the stand-in script) runs any more.
for i in $(seq 1 100); do pgrep -f "$stage/quorvex" >/dev/null || break; sleep 0.1; done
pgrep -f "$stage/quorvex" >/dev/null && qv_fail "the started stand-in did not end"
[[ "$(wc -l <"$stage/restarted")" == 1 ]] || qv_fail "quorvex was started $(wc -l <"$stage/restarted") times"
[[ -z "$(find "$stage" -name '*.tmp' -o -name .update.partial)" ]] || qv_fail "temporary files were left"

# Killed while downloading: the temporary file stays and is named ...
rm "$stage/data/slow.txt"
"$stage/update" >"$QV_E2E_DIR/killed.out" 2>&1 &
killed=$!
updaters=("$killed")
for i in $(seq 1 100); do [[ -s "$stage/data/slow.txt.tmp" ]] && break; sleep 0.1; done
[[ -s "$stage/data/slow.txt.tmp" ]] || qv_fail "no download under way: $(cat "$QV_E2E_DIR/killed.out")"
kill -KILL "$killed"
wait "$killed" 2>/dev/null || true
updaters=()
[[ "$(cat "$stage/.update.partial")" == "data/slow.txt.tmp" ]] || qv_fail "the unfinished download is not named"
# ... and the next updater removes it before it starts its own work.
config ''
rc=0
"$stage/update" >"$QV_E2E_DIR/next.out" 2>&1 || rc=$?
[[ "$rc" == 0 ]] || qv_fail "the next updater ended with $rc: $(cat "$QV_E2E_DIR/next.out")"
grep -q "Removed the unfinished download 'data/slow.txt.tmp'" "$QV_E2E_DIR/next.out" ||
  qv_fail "the left-over file was not removed: $(cat "$QV_E2E_DIR/next.out")"
[[ "$(cat "$stage/data/slow.txt")" == "$content" ]] || qv_fail "the file was not downloaded again"
[[ -z "$(find "$stage" -name '*.tmp' -o -name .update.partial)" ]] || qv_fail "temporary files were left"
echo "update two: ok"
