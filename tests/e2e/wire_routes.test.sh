# Wires drawn with the default wire settings (no diagonal wires, intelligent
# wire mode): two switches wired to two lamps whose straight routes would run
# along the same column keep apart, every piece runs straight across or down,
# and a wire to an output on the far side of a counter goes around the
# counter. The saved board is read back with board_nets.
source "$QV_E2E_LIB"
export ASAN_OPTIONS=detect_leaks=0
[[ -x "${QV_BOARD_NETS:-}" ]] || qv_fail "board_nets is not built"
qv_private_stage
saved="$QV_E2E_DIR/routes.qvx2"

qv_start_editor left

# Switch outputs at (40,160) and (40,220); lamp inputs at (240,240) and (240,300):
# both wires would take the middle column between x 40 and 240.
qv_place "toggle" 20 160
qv_place "toggle" 20 220
qv_place "LED" 260 240
qv_place "LED" 260 300
# A 4-bit counter at (420,200): body 380..460 x 120..280, output q0 at (460,200);
# a lamp left of it with its input at (320,200).
qv_place "Counter" 420 200
qv_place "LED" 340 200

# One wire from ($1,$2) to ($3,$4), as the wire number $5. The route search
# gives up after a fixed time and a dropped wire can simply be drawn again,
# so a slow, busy machine gets three tries.
wire() {
  local try i
  for try in 1 2 3; do
    qv_at "$1" "$2"; qv_at "$3" "$4"
    for i in $(seq 1 30); do (( $(grep -cF "set wire" "$out") >= $5 )) && return 0; sleep 0.1; done
  done
  qv_fail "wire $5 was not set: $(tail -n 20 "$out")"
}
xdotool key F2
wire 40 160 240 240 1
wire 40 220 240 300 2
wire 320 200 460 200 3
xdotool key Escape
qv_screenshot "$QV_E2E_DIR/routes.png"
qv_save_as "$saved"

nets="$QV_E2E_DIR/nets.txt"
(cd "$QV_E2E_DIR" && "$QV_BOARD_NETS" "$saved") >"$nets" || qv_fail "cannot read the saved board"
grep -q '^device \$counter' "$nets" || qv_fail "no counter on the board: $(cat "$nets")"

# Every check on the saved nets, in tiles; the counter's position anchors the
# points clicked above (20 pixels a tile).
awk '
  $1 == "device" && $2 ~ /^\$counter/ { cx = $3; cy = $4; cw = $5; ch = $6 }
  $1 == "segment" { n++; net[n] = $2; x1[n] = $3; y1[n] = $4; x2[n] = $5; y2[n] = $6 }
  END {
    bad = 0
    for (i = 1; i <= n; i++) {
      if (x1[i] != x2[i] && y1[i] != y2[i]) { print "diagonal segment " x1[i] "," y1[i] "-" x2[i] "," y2[i]; bad = 1; continue }
      # Walk the segment tile by tile.
      dx = (x2[i] > x1[i]) - (x2[i] < x1[i]); dy = (y2[i] > y1[i]) - (y2[i] < y1[i])
      x = x1[i]; y = y1[i]
      while (1) {
        points[net[i], x, y] = 1
        if (x > cx - cw / 2 && x < cx + cw / 2 && y > cy - ch / 2 && y < cy + ch / 2) {
          print "net " net[i] " runs through the counter at " x "," y; bad = 1
        }
        if (x == x2[i] && y == y2[i]) break
        a = (x < x + dx || y < y + dy) ? x "," y "," x + dx "," y + dy : x + dx "," y + dy "," x "," y
        if ((a in owner) && owner[a] != net[i]) { print "nets " owner[a] " and " net[i] " share the piece " a; bad = 1 }
        owner[a] = net[i]
        x += dx; y += dy
      }
    }
    # The far-side wire: one net joins the lamp input (cx-5, cy) and q0 (cx+2, cy).
    found = 0
    for (k in points) { split(k, p, SUBSEP); if (p[2] == cx - 5 && p[3] == cy && ((p[1], cx + 2, cy) in points)) found = 1 }
    if (!found) { print "no net joins the lamp at " cx - 5 "," cy " to the counter output at " cx + 2 "," cy; bad = 1 }
    exit bad
  }' "$nets" >"$QV_E2E_DIR/problems.txt" || qv_fail "$(cat "$QV_E2E_DIR/problems.txt"); nets: $(tr '\n' ' ' <"$nets")"
(( $(grep -c '^segment' "$nets") > 0 )) || qv_fail "no wires saved"

xdotool windowfocus "$main" key alt+F4 2>/dev/null || kill "$QV_PROGRAM_PID"
qv_wait_exit 20 || qv_fail "quorvex did not end"
echo "wire_routes: ok"
