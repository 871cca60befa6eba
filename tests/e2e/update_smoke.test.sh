# The staged updater starts from any folder, finds its own, runs without a
# display when there is none, finds no server, reports the update as failed
# (its last line and exit code 1) and starts the main program of its folder
# again with the reason (here a stand-in that leaves a marker with its
# arguments).
source "$QV_E2E_LIB"
qv_private_stage
stage=$(cd "$QV_STAGE_DIR" && pwd -P)
printf '#!/bin/sh\n{ pwd; printf "%%s\\n" "$@"; } > restarted.part && mv restarted.part restarted\n' >"$stage/quorvex"
chmod +x "$stage/quorvex"
cd "$QV_E2E_DIR"
rc=0
out=$(env -u DISPLAY QUORVEX_UPDATE_BASE=http://127.0.0.1:1/ "$QV_STAGE_DIR/update" 2>&1) || rc=$?
[[ "$rc" == 1 ]] || qv_fail "update ended with $rc instead of 1: $out"
grep -q "update build [0-9]" <<<"$out" || qv_fail "no start line: $out"
grep -q "starting in $stage" <<<"$out" || qv_fail "update did not change to its folder: $out"
grep -q "Files updated: 0, failed: 0" <<<"$out" || qv_fail "no result line: $out"
last=$(grep -v "update ends" <<<"$out" | tail -n 1)
[[ "$last" == *"Update failed: no answer from the update server" ]] || qv_fail "the last line is no failure: $out"
qv_wait_file_text "$stage/restarted" "$stage" 20 || qv_fail "the main program was not started again: $out"
[[ "$(cat "$stage/restarted")" == "$stage"$'\n'"--update-failed"$'\n'"no answer from the update server" ]] ||
  qv_fail "started as: $(cat "$stage/restarted")"
echo "update smoke: ok"
