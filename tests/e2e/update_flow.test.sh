# The whole update: quorvex finds a newer build on a local update server and
# asks; the answer yes starts the updater, which replaces the changed files
# (checked on disk), refuses the list entries that point out of the
# installation, and starts the new quorvex (a stand-in that leaves a marker
# with its folder and path).
source "$QV_E2E_LIB"
# Qt's system libraries keep a few allocations to the end; not the program's.
export ASAN_OPTIONS=detect_leaks=0
qv_private_stage
stage=$(cd "$QV_STAGE_DIR" && pwd -P)
src=$(cd "$(dirname "$QV_E2E_LIB")/../.." && pwd)
srv="$QV_E2E_DIR/srv"
mkdir -p "$srv"
cp "$stage/update" "$QV_E2E_DIR/update.before"

# The server: one build newer than the staged one; a new quorvex, the same
# updater, a new file in a new folder, and two entries that leave the folder.
python3 - "$src/res/version.bin" "$stage" "$srv" "$QV_E2E_DIR" <<'PY'
import hashlib, json, sys
version_bin, stage, srv, e2e = sys.argv[1:5]
build = int.from_bytes(open(version_bin, "rb").read(4), "little")
md5 = lambda b: hashlib.md5(b).hexdigest()
stub = b'#!/bin/sh\n{ pwd; echo "$0"; } > restarted.part && mv restarted.part restarted\n'
readme = b"a new file in a new folder\n"
files = {"quorvex": stub, "data/new/readme.txt": readme}
listing = "".join([
    "quorvex|%s\n" % md5(stub),
    "update|%s\n" % md5(open(stage + "/update", "rb").read()),
    "data/new/readme.txt|%s\n" % md5(readme),
    "../escape.txt|%s\n" % md5(readme),
    "%s/absolute.txt|%s\n" % (e2e, md5(readme)),
])
json.dump({"version": "%d\n" % (build + 1), "log": srv + "/server.log", "list": listing,
           "files": {k: v.decode("latin-1") for k, v in files.items()}}, open(srv + "/server.json", "w"))
PY
qv_start_update_server "$srv/server.json"
export QUORVEX_UPDATE_BASE="$QV_UPDATE_SERVER"

out="$QV_E2E_DIR/quorvex.out"
qv_start_x
qv_launch quorvex
qv_wait_log "Update available: from "
question=$(qv_wait_window "quorvex" 20) || qv_fail "no update question: $(cat "$out")"
xdotool windowfocus "$question"
qv_wait_focus "$question" || qv_fail "the update question did not take the focus"
qv_screenshot "$QV_E2E_DIR/question.png"
xdotool key Return
qv_wait_exit 30 || qv_fail "quorvex did not end for the update: $(tail -n 20 "$out")"
[[ "$QV_EXIT_CODE" == 0 ]] || qv_fail "quorvex ended with $QV_EXIT_CODE"
grep -q "Try to update" "$out" || qv_fail "no hand-over in the log: $(tail -n 20 "$out")"

# The updater shows its result while it waits (two entries failed).
qv_wait_window "quorvex updater" 60 >/dev/null || qv_fail "no updater window: $(tail -n 20 "$out")"
qv_wait_file_text "$out" "Files updated: 2, failed: 2" 60 || qv_fail "no result line: $(tail -n 20 "$out")"
qv_wait_file_text "$out" "Update failed: 2 of 5 listed files could not be updated" 10 || qv_fail "the partial update was not reported as failed"
qv_screenshot "$QV_E2E_DIR/updater.png"
qv_wait_file_text "$stage/restarted" "$stage" 60 || qv_fail "quorvex was not started again: $(tail -n 20 "$out")"

[[ "$(cat "$stage/restarted")" == "$stage"$'\n'"$stage/quorvex" ]] ||
  qv_fail "started as: $(cat "$stage/restarted")"
[[ -x "$stage/quorvex" ]] || qv_fail "the new quorvex is not executable"
[[ "$(cat "$stage/data/new/readme.txt")" == "a new file in a new folder" ]] || qv_fail "the new file is missing"
cmp -s "$stage/update" "$QV_E2E_DIR/update.before" || qv_fail "the unchanged updater was rewritten"
[[ ! -e "$QV_E2E_DIR/escape.txt" && ! -e "$QV_E2E_DIR/absolute.txt" ]] || qv_fail "a file was written outside"
grep -q "Refused list entry '../escape.txt'" "$out" || qv_fail "the entry leaving the folder was not refused"
[[ -z "$(find "$stage" -name '*.tmp')" ]] || qv_fail "temporary files were left"
fetched=$(grep -c "getfile.php" "$srv/server.log" || true)
[[ "$fetched" == 2 ]] || qv_fail "$fetched downloads instead of 2: $(cat "$srv/server.log")"
echo "update flow: ok"
