"""The quorvex emblem and every picture built around it: the start emblem,
the rotating corner logo, the first-start controls card, the notice window,
the start panel, the splash, the about logo, the updater picture and the
desktop icons of the program and its two file types.

The emblem is a ring trace (a "q" drawn as a closed net) whose tail leaves it
at the lower right and ends on a pad, with a live signal dot in the middle.
"""
import math

from PIL import Image, ImageFilter

from qvart import (Canvas, save, rrect, circle, poly, fill, stroke, vgrad, hgrad, rgrad, hexc,
                   with_alpha, mix, text, text_extents, INK, INK2, INK3, SLATE, MIST, PAPER, WHITE,
                   BLUE, BLUE_D, BLUE_L, TEAL, TEAL_L, GREEN, RED, RED_D, AMBER, VIOLET, GOLD, FONT)
import cairo

G = lambda v, a=1.0: (v, v, v, a)
BG_T, BG_B = hexc("2c3542"), hexc("1b2129")


def emblem_gradient(cx, cy, R, light=False):
    g = cairo.LinearGradient(cx - R, cy - R, cx + R, cy + R)
    if light:
        g.add_color_stop_rgba(0, *hexc("ffffff"))
        g.add_color_stop_rgba(1, *hexc("bff3ec"))
    else:
        g.add_color_stop_rgba(0, *hexc("4a95ff"))
        g.add_color_stop_rgba(1, *hexc("1cc7b2"))
    return g


def emblem(cr, cx, cy, R, light=False, dot=None, min_width=0.0, tail=True):
    """The emblem fitted in a circle of radius R around (cx, cy): a ring with
    a stem on its right that runs down and bends right into a pad, like a
    lower-case q drawn as a net."""
    width = max(R * 0.19, min_width)
    ring_r = R * 0.50
    rx, ry = cx - R * 0.12, cy - R * 0.14
    g = emblem_gradient(cx, cy, R, light)
    circle(cr, rx, ry, ring_r)
    cr.set_source(g)
    cr.set_line_width(width)
    cr.stroke()
    if tail:
        sx = rx + ring_r
        bend = R * 0.22
        y_end = cy + R * 0.66
        x_end = cx + R * 0.66
        cr.move_to(sx, ry)
        cr.line_to(sx, y_end - bend)
        cr.arc_negative(sx + bend, y_end - bend, bend, math.pi, math.pi / 2)
        cr.line_to(x_end, y_end)
        cr.set_source(g)
        cr.set_line_width(width)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.stroke()
        circle(cr, x_end, y_end, max(width * 0.95, R * 0.16))
        cr.set_source(g)
        cr.fill()
        circle(cr, x_end, y_end, max(width * 0.38, R * 0.06))
        fill(cr, hexc("1b2129") if not light else hexc("0050c8"))
    circle(cr, rx, ry, max(R * 0.17, width * 0.7))
    fill(cr, dot or (hexc("ffc94a") if not light else hexc("ffffff")))


def wordmark(cr, x, baseline, size, color=WHITE, anchor="l"):
    return text(cr, "quorvex", x, baseline, size, color, bold=True, anchor=anchor)


def glow(im, radius, color=(255, 255, 255), strength=0.6):
    """Adds a soft halo of im's shape behind it."""
    a = im.split()[3].filter(ImageFilter.GaussianBlur(radius)).point(lambda v: int(v * strength))
    halo = Image.new("RGBA", im.size, color + (0,))
    halo.putalpha(a)
    return Image.alpha_composite(halo, im)


def circuit_decor(cr, x0, y0, w, h, alpha, seed=7):
    """Faint orthogonal traces with pads, as a calm background texture."""
    import random
    rnd = random.Random(seed)
    step = 20
    for _ in range(int(w * h / 5200)):
        x = x0 + rnd.randrange(0, w // step) * step
        y = y0 + rnd.randrange(0, h // step) * step
        pts = [(x, y)]
        for _ in range(rnd.randint(2, 4)):
            px, py = pts[-1]
            if rnd.random() < 0.5:
                px += rnd.choice((-1, 1)) * rnd.randint(1, 4) * step
            else:
                py += rnd.choice((-1, 1)) * rnd.randint(1, 3) * step
            px = min(max(px, x0), x0 + w)
            py = min(max(py, y0), y0 + h)
            pts.append((px, py))
        cr.move_to(*pts[0])
        for p in pts[1:]:
            cr.line_to(*p)
        stroke(cr, G(1, alpha), 2)
        for p in (pts[0], pts[-1]):
            circle(cr, p[0], p[1], 3.2)
            fill(cr, G(1, alpha * 1.4))


# ------------------------------------------------------------- pictures ---

def pof():
    c = Canvas(256, 256)
    cr = c.cr
    circle(cr, 128, 128, 118)
    fill(cr, rgrad(128, 128, 40, 118, [(0, G(1, 0.75)), (1, G(1, 0))]))
    emblem(cr, 128, 128, 104)
    return c.image()


def fs():
    """Corner logo that spins slowly: a round emblem with evenly spaced traces."""
    c = Canvas(96, 96)
    cr = c.cr
    cx = cy = 48
    for i in range(8):
        a = math.radians(i * 45 + 22.5)
        r0, r1 = 30, 44 if i % 2 == 0 else 38
        cr.move_to(cx + r0 * math.cos(a), cy + r0 * math.sin(a))
        cr.line_to(cx + r1 * math.cos(a), cy + r1 * math.sin(a))
        stroke(cr, hexc("2f7be6", 0.55) if i % 2 else hexc("17b3a3", 0.55), 3)
        circle(cr, cx + r1 * math.cos(a), cy + r1 * math.sin(a), 3.2)
        fill(cr, hexc("2f7be6", 0.65) if i % 2 else hexc("17b3a3", 0.65))
    circle(cr, cx, cy, 25)
    stroke(cr, with_alpha(BLUE, 0.6), 6)
    circle(cr, cx, cy, 25)
    stroke(cr, hexc("ffffff", 0.35), 1.5)
    circle(cr, cx, cy, 8)
    fill(cr, hexc("ffc94a", 0.75))
    return c.image()


def control():
    """First-start card: what the mouse does on a board (pictograms only)."""
    W, H = 480, 320
    c = Canvas(W, H)
    cr = c.cr
    rrect(cr, 4, 6, W - 8, H - 8, 22)
    fill(cr, G(0, 0.25))
    rrect(cr, 2, 2, W - 4, H - 6, 22)
    fill(cr, vgrad(0, H, [(0, with_alpha(BG_T, 0.94)), (1, with_alpha(BG_B, 0.94))]))
    rrect(cr, 2.5, 2.5, W - 5, H - 7, 21.5)
    stroke(cr, G(1, 0.12), 1)
    # the mouse
    mx, my, mw, mh = 240, 160, 96, 150
    x0, y0 = mx - mw / 2, my - mh / 2
    rrect(cr, x0, y0, mw, mh, 46)
    fill(cr, vgrad(y0, y0 + mh, [(0, hexc("eef2f7")), (1, hexc("b9c4d2"))]))
    cr.save()
    rrect(cr, x0, y0, mw, mh, 46)
    cr.clip()
    cr.rectangle(x0, y0, mw / 2 - 1, 62)
    fill(cr, with_alpha(BLUE, 0.95))
    cr.rectangle(mx + 1, y0, mw / 2, 62)
    fill(cr, with_alpha(AMBER, 0.95))
    cr.rectangle(x0, y0 + 62, mw, 2)
    fill(cr, G(0.35))
    cr.restore()
    rrect(cr, mx - 9, y0 + 16, 18, 34, 9)
    fill(cr, hexc("17b3a3"), preserve=True)
    stroke(cr, G(0.2), 2)
    for i in range(3):
        cr.rectangle(mx - 5, y0 + 25 + i * 7, 10, 1.6)
        fill(cr, G(1, 0.7))
    rrect(cr, x0, y0, mw, mh, 46)
    stroke(cr, G(0.15), 2.5)
    # callouts: a lead from the mouse part to its pictogram
    def lead(x1, y1, x2, y2, col):
        d = math.hypot(x2 - x1, y2 - y1)
        ex, ey = x2 - (x2 - x1) / d * 41, y2 - (y2 - y1) / d * 41
        cr.move_to(x1, y1)
        cr.line_to(ex, ey)
        stroke(cr, with_alpha(col, 0.9), 2.5)
        circle(cr, x1, y1, 4)
        fill(cr, col)

    def badge(x, y, col):
        circle(cr, x, y, 40)
        fill(cr, with_alpha(col, 0.18))
        circle(cr, x, y, 40)
        stroke(cr, with_alpha(col, 0.9), 2.5)
    lead(x0 + 26, y0 + 34, 100, 100, BLUE)
    badge(100, 100, BLUE)
    # left click acts: a pointer pressing a switch
    rrect(cr, 76, 78, 36, 36, 8)
    fill(cr, hexc("e9eef4"))
    circle(cr, 94, 96, 10)
    fill(cr, GREEN)
    poly(cr, [(102, 98), (102, 128), (109, 121), (114, 132), (119, 130), (114, 119), (124, 119)])
    fill(cr, WHITE, preserve=True)
    stroke(cr, G(0.1), 2)

    lead(x0 + mw - 26, y0 + 34, 380, 100, AMBER)
    badge(380, 100, AMBER)
    # right click opens a menu
    rrect(cr, 358, 76, 44, 48, 5)
    fill(cr, hexc("f4f6f9"))
    for i in range(4):
        cr.rectangle(364, 84 + i * 10, 32 - (i % 2) * 10, 4)
        fill(cr, hexc("2f7be6") if i == 1 else G(0.45))

    lead(mx - 10, y0 + 40, 100, 236, TEAL)
    badge(100, 236, TEAL)
    # middle button held: drag the board
    for ang in range(4):
        cr.save()
        cr.translate(100, 236)
        cr.rotate(ang * math.pi / 2)
        poly(cr, [(26, 0), (15, -10), (15, -4), (0, -4), (0, 4), (15, 4), (15, 10)])
        fill(cr, WHITE)
        cr.restore()

    lead(mx + 10, y0 + 40, 380, 236, TEAL)
    badge(380, 236, TEAL)
    # wheel: zoom
    cr.move_to(388, 244)
    cr.line_to(402, 258)
    stroke(cr, WHITE, 7)
    circle(cr, 374, 230, 16)
    fill(cr, with_alpha(BLUE_L, 0.35), preserve=True)
    stroke(cr, WHITE, 4)
    cr.move_to(366, 230)
    cr.line_to(382, 230)
    cr.move_to(374, 222)
    cr.line_to(374, 238)
    stroke(cr, WHITE, 3.5)
    return c.image()


def notify():
    W, H = 400, 160
    c = Canvas(W, H)
    cr = c.cr
    cr.rectangle(0, 0, W, H)
    fill(cr, vgrad(0, H, [(0, BG_T), (1, BG_B)]))
    cr.rectangle(0, 0, 92, H)
    fill(cr, G(0, 0.18))
    cr.rectangle(92, 0, 1, H)
    fill(cr, G(1, 0.07))
    for y in range(10, H, 12):
        for x in range(10, 88, 12):
            circle(cr, x, y, 0.9)
            fill(cr, G(1, 0.05))
    cr.rectangle(0, 0, W, 3)
    fill(cr, hgrad(0, W, [(0, BLUE), (1, TEAL)]))
    cr.rectangle(93, 117, W - 93, H - 117)
    fill(cr, G(0, 0.16))
    # a quiet maker's mark under the kind icon
    cr.push_group()
    emblem(cr, 46, 138, 13)
    cr.pop_group_to_source()
    cr.paint_with_alpha(0.35)
    cr.rectangle(93, 117, W - 93, 1)
    fill(cr, G(1, 0.06))
    return c.image()


def msgkind():
    cells = []
    for k in range(3):
        c = Canvas(94, 114)
        cr = c.cr
        cx, cy = 46, 52
        col, dark = [(hexc("4f95f2"), hexc("1f5fbf")), (hexc("f0645a"), hexc("b8322a")),
                     (hexc("ffc24a"), hexc("d98a0a"))][k]
        circle(cr, cx, cy, 38)
        fill(cr, rgrad(cx, cy, 20, 38, [(0, with_alpha(col, 0.35)), (1, with_alpha(col, 0))]))
        if k < 2:
            circle(cr, cx, cy, 26)
            fill(cr, vgrad(cy - 26, cy + 26, [(0, col), (1, dark)]))
            circle(cr, cx, cy, 25)
            stroke(cr, G(1, 0.25), 1.5)
        else:
            rrect_tri(cr, cx, cy)
            fill(cr, vgrad(cy - 26, cy + 24, [(0, col), (1, dark)]))
        if k == 0:
            circle(cr, cx, cy - 12, 3.6)
            fill(cr, WHITE)
            rrect(cr, cx - 3.2, cy - 4, 6.4, 20, 2)
            fill(cr, WHITE)
        elif k == 1:
            cr.move_to(cx - 10, cy - 10)
            cr.line_to(cx + 10, cy + 10)
            cr.move_to(cx + 10, cy - 10)
            cr.line_to(cx - 10, cy + 10)
            stroke(cr, WHITE, 6)
        else:
            rrect(cr, cx - 3.2, cy - 12, 6.4, 18, 2)
            fill(cr, hexc("2a1f08"))
            circle(cr, cx, cy + 12, 3.6)
            fill(cr, hexc("2a1f08"))
        cells.append(c.image())
    out = Image.new("RGBA", (282, 114), (0, 0, 0, 0))
    for i, im in enumerate(cells):
        out.paste(im, (i * 94, 0))
    return out


def rrect_tri(cr, cx, cy):
    # a warning triangle with rounded corners
    r = 5
    pts = [(cx, cy - 28), (cx + 29, cy + 22), (cx - 29, cy + 22)]
    cr.new_sub_path()
    n = len(pts)
    for i in range(n):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % n]
        v1 = (p0[0] - p1[0], p0[1] - p1[1])
        v2 = (p2[0] - p1[0], p2[1] - p1[1])
        l1, l2 = math.hypot(*v1), math.hypot(*v2)
        a = (p1[0] + v1[0] / l1 * r, p1[1] + v1[1] / l1 * r)
        b = (p1[0] + v2[0] / l2 * r, p1[1] + v2[1] / l2 * r)
        if i == 0:
            cr.move_to(*a)
        else:
            cr.line_to(*a)
        cr.curve_to(p1[0], p1[1], p1[0], p1[1], *b)
    cr.close_path()


def starttool():
    """Start panel: links are drawn in white over it at (20..30, 80..) and right
    aligned at W - 20, so it is a dark card with its title art above y = 75."""
    W, H = 640, 420
    c = Canvas(W, H)
    cr = c.cr
    rrect(cr, 0, 0, W, H, 16)
    fill(cr, vgrad(0, H, [(0, BG_T), (1, BG_B)]))
    cr.save()
    rrect(cr, 0, 0, W, H, 16)
    cr.clip()
    circuit_decor(cr, 380, 200, 260, 220, 0.05)
    circle(cr, W - 40, H + 40, 260)
    fill(cr, rgrad(W - 40, H + 40, 0, 260, [(0, with_alpha(BLUE, 0.16)), (1, with_alpha(BLUE, 0))]))
    cr.restore()
    emblem(cr, 46, 38, 26)
    wordmark(cr, 82, 50, 32)
    cr.rectangle(20, 70, W - 40, 1)
    fill(cr, hgrad(20, W - 20, [(0, with_alpha(BLUE_L, 0.7)), (0.6, with_alpha(TEAL, 0.25)),
                                 (1, with_alpha(TEAL, 0))]))
    rrect(cr, 0.5, 0.5, W - 1, H - 1, 15.5)
    stroke(cr, G(1, 0.10), 1)
    return c.image()


def splash():
    W, H = 500, 300
    c = Canvas(W, H)
    cr = c.cr
    cr.rectangle(0, 0, W, H)
    fill(cr, vgrad(0, H, [(0, BG_T), (1, BG_B)]))
    circuit_decor(cr, 0, 0, W, 270, 0.04, seed=3)
    circle(cr, 150, 130, 170)
    fill(cr, rgrad(150, 130, 0, 170, [(0, with_alpha(BLUE, 0.22)), (1, with_alpha(BLUE, 0))]))
    emblem(cr, 128, 130, 76)
    wordmark(cr, 222, 148, 50)
    cr.rectangle(236, 164, 220, 2)
    fill(cr, hgrad(236, 456, [(0, BLUE_L), (1, with_alpha(TEAL, 0))]))
    cr.rectangle(0, H - 24, W, 24)
    fill(cr, G(0, 0.35))
    cr.rectangle(0, H - 24, W, 1)
    fill(cr, G(1, 0.06))
    return c.image()


def logo():
    # Shown at (110, 2) on the about window's blue panel; the panel colour is
    # painted in, so the picture looks the same with or without alpha.
    c = Canvas(180, 180)
    cr = c.cr
    cr.rectangle(0, 0, 180, 180)
    fill(cr, (0, 80 / 255.0, 200 / 255.0, 1))
    circle(cr, 90, 90, 86)
    fill(cr, rgrad(90, 90, 30, 86, [(0, G(1, 0.16)), (1, G(1, 0))]))
    emblem(cr, 90, 90, 80, light=True)
    return c.image()


def logo2():
    c = Canvas(64, 64)
    emblem(c.cr, 32, 32, 30)
    return c.image()


def update():
    W, H = 400, 120
    c = Canvas(W, H)
    cr = c.cr
    cr.rectangle(0, 0, W, H)
    fill(cr, vgrad(0, H, [(0, BG_T), (1, BG_B)]))
    circuit_decor(cr, 230, 0, 170, 60, 0.05, seed=11)
    emblem(cr, 34, 34, 22)
    wordmark(cr, 64, 45, 28)
    # a down arrow into a tray: the update
    cx = 360
    cr.move_to(cx, 14)
    cr.line_to(cx, 38)
    stroke(cr, with_alpha(TEAL_L, 0.9), 4)
    poly(cr, [(cx - 9, 32), (cx + 9, 32), (cx, 44)])
    fill(cr, with_alpha(TEAL_L, 0.9))
    cr.move_to(cx - 16, 40)
    cr.line_to(cx - 16, 50)
    cr.line_to(cx + 16, 50)
    cr.line_to(cx + 16, 40)
    stroke(cr, with_alpha(MIST, 0.8), 3)
    cr.rectangle(0, 0, W, 3)
    fill(cr, hgrad(0, W, [(0, BLUE), (1, TEAL)]))
    return c.image()


# ------------------------------------------------------------ desktop icons ---

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def app_icon(s):
    c = Canvas(s, s)
    cr = c.cr
    m = s * 0.06 if s >= 32 else 0.5
    r = s * 0.22
    if s >= 48:
        rrect(cr, m, m + s * 0.02, s - 2 * m, s - 2 * m, r)
        fill(cr, G(0, 0.3))
    rrect(cr, m, m, s - 2 * m, s - 2 * m, r)
    fill(cr, vgrad(0, s, [(0, hexc("34404f")), (1, hexc("181d24"))]))
    if s >= 32:
        rrect(cr, m + 0.5, m + 0.5, s - 2 * m - 1, s - 2 * m - 1, r)
        stroke(cr, G(1, 0.12), max(1, s / 128))
    emblem(cr, s / 2, s / 2, s * 0.40, min_width=2.2 if s <= 24 else 0, tail=s >= 24)
    return c.image()


def _page_path(cr, s):
    x0, y0, x1, y1 = s * 0.16, s * 0.06, s * 0.84, s * 0.94
    fold = s * 0.20
    poly(cr, [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    return x0, y0, x1, y1, fold


def _page(cr, s):
    lw = max(1.0, s / 64)
    x0, y0, x1, y1, fold = _page_path(cr, s)
    fill(cr, vgrad(y0, y1, [(0, hexc("ffffff")), (1, hexc("dde4ec"))]), preserve=True)
    stroke(cr, hexc("5b6675"), lw)
    poly(cr, [(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)])
    fill(cr, hexc("c3ccd7"), preserve=True)
    stroke(cr, hexc("5b6675"), lw)
    return x0, y0, x1, y1


def board_icon(s):
    c = Canvas(s, s)
    cr = c.cr
    x0, y0, x1, y1 = _page(cr, s)
    lw = max(1.6, s * 0.045)
    # a little circuit on the page
    pts = [(x0 + s * 0.12, y0 + s * 0.62), (x0 + s * 0.30, y0 + s * 0.62),
           (x0 + s * 0.30, y0 + s * 0.36), (x1 - s * 0.14, y0 + s * 0.36)]
    cr.move_to(*pts[0])
    for p in pts[1:]:
        cr.line_to(*p)
    stroke(cr, BLUE, lw)
    circle(cr, pts[0][0], pts[0][1], lw * 1.3)
    fill(cr, BLUE_D)
    circle(cr, pts[-1][0], pts[-1][1], lw * 1.3)
    fill(cr, TEAL)
    if s >= 32:
        emblem(cr, x1 - s * 0.20, y1 - s * 0.20, s * 0.19, min_width=1.6)
    return c.image()


def ic_icon(s):
    c = Canvas(s, s)
    cr = c.cr
    x0, y0, x1, y1 = _page(cr, s)
    cw, ch = s * 0.34, s * 0.40
    cx, cy = s * 0.47, s * 0.50
    legs = 3 if s < 48 else 4
    lw = max(1.0, s / 20)
    for i in range(legs):
        yy = cy - ch / 2 + (i + 0.5) * ch / legs
        cr.rectangle(cx - cw / 2 - s * 0.07, yy - lw / 2, cw + s * 0.14, lw)
    fill(cr, hexc("7d8998"))
    rrect(cr, cx - cw / 2, cy - ch / 2, cw, ch, s * 0.04)
    fill(cr, vgrad(cy - ch / 2, cy + ch / 2, [(0, hexc("4a5668")), (1, hexc("262d37"))]))
    if s >= 32:
        circle(cr, cx - cw / 2 + s * 0.07, cy - ch / 2 + s * 0.07, s * 0.03)
        fill(cr, GOLD)
    if s >= 48:
        text(cr, "IC", cx, cy + s * 0.06, s * 0.16, hexc("e9eef4"), bold=True, anchor="c")
    return c.image()


def build():
    save(pof(), "pof.png")
    save(control(), "control.png")
    save(fs(), "fs.png")
    save(notify(), "notify.png")
    save(msgkind(), "msgkind.png")
    save(starttool(), "starttool.png")
    save(splash(), "startscreenVV.png")
    save(logo(), "logo.png")
    save(logo2(), "logo2.png")
    save(update(), "update.png")
    for s in ICON_SIZES:
        save(app_icon(s), "icons/quorvex-%d.png" % s)
        save(board_icon(s), "icons/quorvex-board-%d.png" % s)
        save(ic_icon(s), "icons/quorvex-ic-%d.png" % s)
