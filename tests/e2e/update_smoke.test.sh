# The staged updater starts from any folder, finds its own, runs without a
# display when there is none, finds no server and starts the main program of
# its folder again (here a stand-in that leaves a marker).
source "$QV_E2E_LIB"
qv_private_stage
stage=$(cd "$QV_STAGE_DIR" && pwd -P)
printf '#!/bin/sh\npwd > restarted.part && mv restarted.part restarted\n' >"$stage/quorvex"
cd "$QV_E2E_DIR"
out=$(env -u DISPLAY QUORVEX_UPDATE_BASE=http://127.0.0.1:1/ "$QV_STAGE_DIR/update" 2>&1) || qv_fail "update failed: $out"
grep -q "update build [0-9]" <<<"$out" || qv_fail "no start line: $out"
grep -q "starting in $stage" <<<"$out" || qv_fail "update did not change to its folder: $out"
grep -q "Files updated: 0, failed: 0" <<<"$out" || qv_fail "no result line: $out"
qv_wait_file_text "$stage/restarted" "$stage" 20 || qv_fail "the main program was not started again: $out"
echo "update smoke: ok"
