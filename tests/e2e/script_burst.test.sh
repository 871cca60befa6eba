# 5,000 characters typed into a script tab with no delay between them, as a
# keyboard macro or a barcode reader types them, all arrive, in order.
source "$QV_E2E_LIB"
qv_start_on_script burst.lua 'function update()\r\n  return 1\r\nend\r\n'

# One line of letters, digits, capitals, punctuation and blanks (no Enter or
# Tab, which the word completion may take), typed at the end of line 3.
burst=""
for ((i = 0; ${#burst} < 5000; i++)); do burst+="Value$i = f($((i * 7)), x) + 1; "; done
burst=${burst:0:5000}
top=43 lh=19
qv_at 600 $((top + 2 * lh + lh / 2))
xdotool type --delay 0 "$burst"
qv_wait_kept_text "function update()"$'\n'"  return 1"$'\n'"end$burst"
grep -q "typed characters and" "$out" && qv_fail "the program dropped typed input: $(grep 'typed characters and' "$out")"
kill -0 "$QV_PROGRAM_PID" || qv_fail "quorvex ended"
echo "script_burst: ok"
