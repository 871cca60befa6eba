# The staged updater starts from any folder, finds its own and ends.
source "$QV_E2E_LIB"
cd "$QV_E2E_DIR"
out=$("$QV_STAGE_DIR/update" 2>&1) || qv_fail "update failed: $out"
grep -q "update build [0-9]" <<<"$out" || qv_fail "no start line: $out"
grep -q "starting in $(cd "$QV_STAGE_DIR" && pwd -P)" <<<"$out" || qv_fail "update did not change to its folder: $out"
echo "update smoke: ok"
