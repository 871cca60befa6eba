"""Renders every registry picture (all frames, all three device styles) into
docs/contact-sheet.png, together with small mock-ups that use the pictures the
way the program does (tinted bodies, nine-slice frames, lit lamps, toolbar,
tabs and the script-editor skin), so the whole set can be judged at once.

Run from anywhere: /usr/bin/python3 res/src/contact_sheet.py
"""
import os

from PIL import Image, ImageDraw, ImageFont, ImageChops

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
RES = os.path.join(ROOT, "res")
OUT = os.path.join(ROOT, "docs", "contact-sheet.png")
FONT_PATH = os.path.join(RES, "font.ttf")

SHEET_BG = (236, 239, 243, 255)
BOARD_BG = (255, 243, 200, 255)
ENERGY = (50, 50, 200)

# file, cell width, cell height (None: one picture), zoom for the sheet
INTERFACE = [
    ("screenborder.png", 8, 8, 4), ("mode.png", 20, 20, 2), ("pof.png", None, None, 0.5),
    ("control.png", None, None, 0.5), ("tabber.png", None, None, 2), ("tab.png", 7, 7, 3),
    ("tabOn.png", 7, 7, 3), ("tabHover.png", 7, 7, 3), ("fs.png", None, None, 1),
    ("hint.png", 10, 10, 2), ("tb.png", None, None, 2), ("item.png", 28, 28, 2),
    ("notify.png", None, None, 0.5), ("msgkind.png", 94, 114, 0.5), ("menuicon.png", 12, 12, 1),
    ("tabclose.png", 10, 10, 3), ("starttool.png", None, None, 0.5), ("filetype.png", 16, 16, 3),
    ("luaedit.png", 20, 20, 2),
]
DEVICE_KINDS = [("wire", 5, 5, 6), ("mark", None, None, 4), ("switch", 40, 40, 1),
                ("led", 40, 40, 1), ("device", 20, 20, 1), ("connections", 20, 20, 2),
                ("digital", 100, 160, 0.5), ("diode", None, None, 2), ("shift", 21, 21, 2),
                ("speaker", 40, 40, 1)]
SKIN = [("topwindow.png", 20, 20, 2), ("areawindow.png", 20, 20, 2), ("bottomwindow.png", 20, 20, 2)] + \
    [(n + s + ".png", 5, 5, 3) for n in ("button", "textarea") for s in ("", "over", "clicked", "disable")] + \
    [("group0.png", 5, 5, 3), ("group0disable.png", 5, 5, 3)] + \
    [("sliderbuttons" + s + ".png", 5, 5, 2) for s in ("", "over", "clicked", "disable")] + \
    [("slider" + s + ".png", 5, 5, 2) for s in ("", "over", "clicked", "disable")] + \
    [("textcursor.png", 7, 7, 3)]
OTHER = [("toolbar.png", 24, 24, 2), ("kats.png", 24, 24, 2), ("startscreenVV.png", None, None, 0.5),
         ("logo.png", None, None, 0.5), ("logo2.png", None, None, 1), ("update.png", None, None, 0.5)]


def font(size):
    return ImageFont.truetype(FONT_PATH, size)


def load(name):
    return Image.open(os.path.join(RES, name)).convert("RGBA")


def checker(w, h, a=(250, 250, 250, 255), b=(222, 225, 230, 255), s=6):
    im = Image.new("RGBA", (w, h), a)
    d = ImageDraw.Draw(im)
    for y in range(0, h, s):
        for x in range((y // s) % 2 * s, w, 2 * s):
            d.rectangle([x, y, x + s - 1, y + s - 1], fill=b)
    return im


def scaled(im, z):
    if z == 1:
        return im
    w, h = max(1, int(im.width * z)), max(1, int(im.height * z))
    return im.resize((w, h), Image.NEAREST if z > 1 else Image.LANCZOS)


def tile(name, cw, ch, z):
    """The picture on a checker, cell borders marked, with its caption."""
    im = load(name)
    big = scaled(im, z)
    # light art (drawn tinted by the program) is shown on a dark checker
    px = [p for p in im.getdata() if p[3] > 0]
    light = name.startswith("digital") or px and sum((p[0] + p[1] + p[2]) * p[3] for p in px) / (3 * sum(p[3] for p in px)) > 170
    bg = checker(big.width, big.height, (70, 76, 86, 255), (52, 58, 68, 255)) if light else \
        checker(big.width, big.height)
    bg.alpha_composite(big)
    if cw:
        d = ImageDraw.Draw(bg)
        for x in range(cw, im.width, cw):
            d.line([(int(x * z), 0), (int(x * z), bg.height)], fill=(255, 60, 140, 110))
        for y in range(ch, im.height, ch):
            d.line([(0, int(y * z)), (bg.width, int(y * z))], fill=(255, 60, 140, 110))
    label = "%s  %dx%d" % (name, im.width, im.height)
    if cw:
        label += "  (%d cells %dx%d)" % ((im.width // cw) * (im.height // ch), cw, ch)
    f = font(11)
    w = max(bg.width, int(f.getlength(label)) + 2)
    out = Image.new("RGBA", (w, bg.height + 16), (0, 0, 0, 0))
    ImageDraw.Draw(out).text((0, 0), label, font=f, fill=(40, 46, 56, 255))
    out.paste(bg, (0, 15))
    return out


def flow(tiles, width, gap=14):
    rows, row, x, h = [], [], 0, 0
    for t in tiles:
        if row and x + t.width > width:
            rows.append((row, h))
            row, x, h = [], 0, 0
        row.append(t)
        x += t.width + gap
        h = max(h, t.height)
    if row:
        rows.append((row, h))
    total = sum(h for _, h in rows) + gap * len(rows)
    out = Image.new("RGBA", (width, total), (0, 0, 0, 0))
    y = 0
    for row, h in rows:
        x = 0
        for t in row:
            out.alpha_composite(t, (x, y))
            x += t.width + gap
        y += h + gap
    return out


# ------------------------------------------------------ drawing helpers ---

def frame(im, cw, ch, i):
    cols = im.width // cw
    x, y = (i % cols) * cw, (i // cols) * ch
    return im.crop((x, y, x + cw, y + ch))


def tint(im, rgb, alpha=1.0):
    r, g, b = rgb
    bands = im.split()
    out = Image.merge("RGBA", (bands[0].point(lambda v: v * r // 255), bands[1].point(lambda v: v * g // 255),
                               bands[2].point(lambda v: v * b // 255),
                               bands[3].point(lambda v: int(v * alpha))))
    return out


def add_light(dst, im, pos, k):
    """Additive (light) blending of im scaled by k at pos."""
    x, y = pos
    region = dst.crop((x, y, x + im.width, y + im.height))
    a = im.split()[3]
    rgb = Image.merge("RGB", im.split()[:3])
    light = ImageChops.multiply(rgb, Image.merge("RGB", (a, a, a)))
    light = light.point(lambda v: int(v * k))
    merged = ImageChops.add(region.convert("RGB"), light)
    merged.putalpha(region.split()[3])
    dst.paste(merged, (x, y))


def nine(im, w, h, corner=None):
    """Nine-slice of a 3 x 3 picture stretched to w x h."""
    tw, th = im.width // 3, im.height // 3
    c = corner or (min(tw, w // 2), min(th, h // 2))
    cw_, ch_ = c
    cells = [frame(im, tw, th, i) for i in range(9)]
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    xs = [(0, cw_), (cw_, w - 2 * cw_), (w - cw_, cw_)]
    ys = [(0, ch_), (ch_, h - 2 * ch_), (h - ch_, ch_)]
    for j in range(3):
        for i in range(3):
            x, ww = xs[i]
            y, hh = ys[j]
            if ww > 0 and hh > 0:
                out.alpha_composite(cells[j * 3 + i].resize((ww, hh), Image.BILINEAR), (x, y))
    return out


def paste_c(dst, im, cx, cy):
    dst.alpha_composite(im, (int(cx - im.width / 2), int(cy - im.height / 2)))


# ------------------------------------------------------------ board mock ---

def board(style, w=440, h=300):
    b = Image.new("RGBA", (w, h), BOARD_BG)
    d = ImageDraw.Draw(b)
    for y in range(0, h, 20):
        for x in range(0, w, 20):
            d.point((x, y), fill=(0, 0, 0, 140))
    wire = load("wire%d.png" % style)
    mark = load("mark%d.png" % style)
    conn = load("connections%d.png" % style)

    def seg(x1, y1, x2, y2, on):
        col = ENERGY if on else (0, 0, 0)
        k = 2 if on else 1
        cells = [tint(frame(wire, 5, 5, i), col) for i in range(3)]
        length = abs(x2 - x1) + abs(y2 - y1)
        body = cells[1].resize((max(1, length - 5 * k), 5 * k), Image.BILINEAR)
        cap0 = cells[0].resize((5 * k, 5 * k), Image.BILINEAR)
        cap2 = cells[2].resize((5 * k, 5 * k), Image.BILINEAR)
        strip = Image.new("RGBA", (length + 5 * k, 5 * k), (0, 0, 0, 0))
        strip.alpha_composite(body, (5 * k, 0))
        strip.alpha_composite(cap0, (0, 0))
        strip.alpha_composite(cap2, (length, 0))
        if x1 == x2:
            strip = strip.rotate(-90 if y2 > y1 else 90, expand=True)
            paste_c(b, strip, x1, (y1 + y2) / 2)
        else:
            paste_c(b, strip, (x1 + x2) / 2, y1)

    def dot(x, y, on):
        paste_c(b, tint(mark, ENERGY if on else (0, 0, 0)), x, y)

    def body(left, top, tw, th, rgb=(255, 255, 255)):
        im = tint(nine(load("device%d.png" % style), tw * 20, th * 20), rgb)
        b.alpha_composite(im, (left, top))

    def pin(x, y, side, inv=False):
        paste_c(b, tint(frame(conn, 20, 20, side), (0, 0, 0)), x, y)
        if inv:
            paste_c(b, frame(conn, 20, 20, 4), x, y)

    def label(s, cx, cy, size=16, color=(0, 0, 0)):
        f = font(size)
        tw = f.getlength(s)
        ImageDraw.Draw(b).text((cx - tw / 2, cy - size * 0.62), s, font=f, fill=color + (255,))

    # switch (on) feeding an AND gate, a lamp lit, a display, a diode and a shift register
    sw = load("switch%d.png" % style)
    seg(60, 80, 120, 80, True)
    seg(60, 140, 120, 140, False)
    paste_c(b, frame(sw, 40, 40, 1), 40, 80)
    paste_c(b, frame(sw, 40, 40, 4), 40, 140)
    body(120, 60, 2, 5 - 1, (255, 255, 255))
    pin(120, 80, 2)
    pin(120, 140, 2, inv=True)
    pin(160, 100, 0)
    label("&", 140, 100, 24)
    seg(160, 100, 220, 100, True)
    seg(220, 100, 220, 60, True)
    led = load("led%d.png" % style)
    k = 1.0
    paste_c(b, tint(frame(led, 40, 40, 1), (255, 100, 100)), 240, 60)
    x, y = 240 - 20, 60 - 20
    add_light(b, frame(led, 40, 40, 3), (x, y), k)
    paste_c(b, tint(frame(led, 40, 40, 0), (100, 255, 100)), 240, 130)
    add_light(b, frame(led, 40, 40, 2), (220, 110), k)
    seg(220, 100, 220, 130, False)
    dot(220, 100, True)
    # seven-segment display showing 3 (segments top, ur, middle, lr, bottom)
    dig = load("digital%d.png" % style)
    disp = frame(dig, 100, 160, 0)
    for n in (0, 1, 4, 5, 6):
        disp.alpha_composite(tint(frame(dig, 100, 160, n + 1), (100, 240, 255)))
    disp = disp.resize((75, 120), Image.LANCZOS)
    paste_c(b, disp, 340, 100)
    # a diode and a shift register with two bits
    dio = load("diode%d.png" % style)
    seg(60, 220, 100, 220, True)
    paste_c(b, tint(dio, ENERGY), 110, 220)
    seg(120, 220, 160, 220, False)
    body(160, 190, 4, 4 - 1)
    sh = load("shift%d.png" % style)
    for i, (up, lo) in enumerate(((1, 0), (0, 1))):
        b.alpha_composite(frame(sh, 21, 21, up), (180 + i * 20, 192))
        b.alpha_composite(frame(sh, 21, 21, 2 + lo), (180 + i * 20, 232))
    pin(160, 220, 2)
    pin(240, 220, 0)
    spk = load("speaker%d.png" % style)
    paste_c(b, frame(spk, 40, 40, 1), 300, 240)
    paste_c(b, frame(spk, 40, 40, 0), 360, 240)
    # the mode badge of wire mode next to a pointer position and the view border
    paste_c(b, tint(frame(load("mode.png"), 20, 20, 1), (0, 0, 0)), 410, 180)
    b.alpha_composite(tint(nine(load("screenborder.png"), w, h), (0, 0, 0)))
    return b


# --------------------------------------------------------- chrome mock ---

def chrome(w=900):
    out = Image.new("RGBA", (w, 150), (100, 100, 100, 255))
    tb = load("tb.png").resize((w, load("tb.png").height), Image.BILINEAR)
    out.alpha_composite(tb)
    items = load("item.png")
    strip = load("toolbar.png")
    x = 5
    for i in range(28):
        icon = frame(strip, 24, 24, i)
        if icon.getbbox() is None:
            out.alpha_composite(frame(items, 28, 28, 4), (x - 2, 3))
            x += 10
            continue
        state = {1: 1, 13: 2, 20: 2}.get(i, 0)
        disabled = i in (27,)
        if state:
            out.alpha_composite(frame(items, 28, 28, state), (x - 2, 3))
        if disabled:
            out.alpha_composite(tint(icon, (0, 0, 0), 0.2), (x, 5))
        elif state == 1:
            lit = Image.merge("RGBA", [c.point(lambda v: min(255, v + 60)) for c in icon.split()[:3]] + [icon.split()[3]])
            out.alpha_composite(lit, (x, 5))
        else:
            out.alpha_composite(icon, (x, 5))
        if i in (1, 6):
            out.alpha_composite(frame(items, 28, 28, 5 + (1 if i == 1 else 0)), (x + 26, 3))
            x += 12
        x += 28
    # tabs
    ys = 36
    tabber = load("tabber.png").resize((w, 21), Image.BILINEAR)
    out.alpha_composite(tabber, (0, ys))
    ft = load("filetype.png")
    close = load("tabclose.png")
    f = font(13)
    for i, (name, img) in enumerate((("adder.qvx2", "tab.png"), ("counter.qvx2", "tabOn.png"),
                                     ("blink.lua", "tabHover.png"))):
        left = 5 + i * 179
        out.alpha_composite(nine(load(img), 180, 21), (left, ys))
        out.alpha_composite(frame(ft, 16, 16, 1 if name.endswith("lua") else 0), (left + 2 + 3 - 3, ys + 2))
        d = ImageDraw.Draw(out)
        d.text((left + 60, ys + 3), name, font=f, fill=(50, 50, 50, 255))
        out.alpha_composite(frame(close, 10, 10, 1 if i == 2 else 0), (left + 180 - 10 - 5, ys + 5))
    # board area with a hint box
    area = Image.new("RGBA", (w, 150 - 57), BOARD_BG)
    out.alpha_composite(area, (0, 57))
    hint = tint(nine(load("hint.png"), 300, 30), (255, 255, 255), 0.8)
    out.alpha_composite(hint, (-3, 150 - 36))
    ImageDraw.Draw(out).text((4, 150 - 30), "Click a grid point to start the wire.", font=f, fill=(0, 0, 0, 255))
    out.alpha_composite(tint(nine(load("screenborder.png"), w, 93), (0, 0, 0)), (0, 57))
    return out


def cell_frame(img, x, y, w, h, base, centre):
    """Five-pixel nine-slice of the widget skin (corners never shrink)."""
    def c(i):
        return frame(img, 5, 5, i)
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    out.alpha_composite(c(centre).resize((w - 10, h - 10), Image.BILINEAR), (5, 5))
    out.alpha_composite(c(base + 1).resize((w - 10, 5), Image.BILINEAR), (5, 0))
    out.alpha_composite(c(base + 7).resize((w - 10, 5), Image.BILINEAR), (5, h - 5))
    out.alpha_composite(c(base + 3).resize((5, h - 10), Image.BILINEAR), (0, 5))
    out.alpha_composite(c(base + 5).resize((5, h - 10), Image.BILINEAR), (w - 5, 5))
    for i, (xx, yy) in zip((0, 2, 6, 8), ((0, 0), (w - 5, 0), (0, h - 5), (w - 5, h - 5))):
        out.alpha_composite(c(base + i), (xx, yy))
    return out


def editor(w=420, h=260):
    out = Image.new("RGBA", (w + 20, h + 20), (100, 100, 100, 0))
    x, y = 10, 10
    top, area, bot = load("topwindow.png"), load("areawindow.png"), load("bottomwindow.png")
    f0 = 3
    win = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    win.alpha_composite(frame(top, 20, 20, f0), (0, 0))
    win.alpha_composite(frame(top, 20, 20, f0 + 1).resize((w - 40, 20)), (20, 0))
    win.alpha_composite(frame(top, 20, 20, f0 + 2), (w - 20, 0))
    win.alpha_composite(frame(area, 20, 20, f0).resize((20, h - 40)), (0, 20))
    win.alpha_composite(frame(area, 20, 20, f0 + 1).resize((w - 40, h - 40)), (20, 20))
    win.alpha_composite(frame(area, 20, 20, f0 + 2).resize((20, h - 40)), (w - 20, 20))
    win.alpha_composite(frame(bot, 20, 20, f0 + 1).resize((w - 40, 20)), (20, h - 20))
    win.alpha_composite(frame(bot, 20, 20, f0), (0, h - 20))
    win.alpha_composite(frame(bot, 20, 20, f0 + 2), (w - 20, h - 20))
    f = font(14)
    d = ImageDraw.Draw(win)
    d.text((16, 26), "Script", font=f, fill=(255, 255, 255, 255))
    ta = cell_frame(load("textareaclicked.png"), 0, 0, w - 50, 150, 9, 4)
    win.alpha_composite(ta, (14, 48))
    code = ["function onUpdate(inputs)", "  local a = inputs[1]", "  return { not a }", "end"]
    for i, ln in enumerate(code):
        d.text((20, 54 + i * 18), ln, font=f, fill=(0, 0, 120 if i in (0, 3) else 0, 255))
    d.line([(20 + f.getlength("  local a"), 72), (20 + f.getlength("  local a"), 88)], fill=(27, 63, 130, 255), width=1)
    # vertical scroll bar next to the text area
    sb, sl = load("sliderbuttons.png"), load("slider.png")
    sx, sy, sw, sh = w - 34, 48, 18, 150
    track = Image.new("RGBA", (sw, sh - 2 * sw), (0, 0, 0, 0))
    tilec = Image.new("RGBA", (15, 15))
    for i in range(9):
        tilec.paste(frame(sl, 5, 5, (3 * 12 + 72) + 6 + (i // 3) * 12 + i % 3), ((i % 3) * 5, (i // 3) * 5))
    for yy in range(0, track.height, 15):
        track.alpha_composite(tilec.crop((0, 0, sw, 15)).resize((sw, 15)), (0, yy))
    win.alpha_composite(track, (sx, sy + sw))
    for kind, yy in ((2, sy), (3, sy + sh - sw)):
        btn = Image.new("RGBA", (15, 15))
        glyph = Image.new("RGBA", (15, 15))
        for i in range(9):
            base = kind * 3 + 72
            btn.paste(frame(sb, 5, 5, base + (i // 3) * 24 + i % 3), ((i % 3) * 5, (i // 3) * 5))
            glyph.paste(frame(sb, 5, 5, base + 12 + (i // 3) * 24 + i % 3), ((i % 3) * 5, (i // 3) * 5))
        win.alpha_composite(btn.resize((sw, sw), Image.BILINEAR), (sx, yy))
        win.alpha_composite(glyph, (sx + sw // 2 - 7, yy + sw // 2 - 7))
    thumb = Image.new("RGBA", (15, 15))
    grip = Image.new("RGBA", (15, 15))
    for i in range(9):
        base = 36 + 72
        thumb.paste(frame(sl, 5, 5, base + (i // 3) * 12 + i % 3), ((i % 3) * 5, (i // 3) * 5))
        grip.paste(frame(sl, 5, 5, base + 3 + (i // 3) * 12 + i % 3), ((i % 3) * 5, (i // 3) * 5))
    win.alpha_composite(thumb.resize((sw, 50), Image.BILINEAR), (sx, sy + sw + 10))
    win.alpha_composite(grip, (sx + sw // 2 - 7, sy + sw + 10 + 25 - 7))
    for i, (name, img, bw) in enumerate((("Ok", "button.png", 150), ("Cancel", "buttonover.png", 110),
                                         ("Help", "buttonclicked.png", 100))):
        bx = 14 + sum((150, 110, 100)[:i]) + i * 6
        win.alpha_composite(cell_frame(load(img), 0, 0, bw, 30, 9, 4), (bx, h - 56))
        tw = f.getlength(name)
        d.text((bx + bw / 2 - tw / 2, h - 49 + (1 if i == 2 else 0)), name, font=f, fill=(0, 0, 0, 255))
    out.alpha_composite(win, (x, y))
    return out


# ------------------------------------------------- drawn widgets by state ---
# The same cell rules as the program's skin drawing: windows in 20 x 20 cells
# (first cell 3 x active), frames in 5 x 5 cells (base 9 x active, centre
# cell 4), slider pictures in blocks of 3 x 3 cells.

def block(img, base, per_row):
    """The 3 x 3 cells at base of a picture per_row cells wide, as 15 x 15."""
    out = Image.new("RGBA", (15, 15), (0, 0, 0, 0))
    for r in range(3):
        for c in range(3):
            out.paste(frame(img, 5, 5, base + r * per_row + c), (c * 5, r * 5))
    return out


def cells9(img, w, h, base, centre, per_row=3, centre_first=False):
    """Five-pixel nine-slice with corners at natural size."""
    out = Image.new("RGBA", (w, h), (0, 0, 0, 0))

    def c(i):
        return frame(img, 5, 5, i)

    def put(cell, x, y, ww, hh):
        if ww > 0 and hh > 0:
            out.alpha_composite(cell.resize((ww, hh), Image.BILINEAR), (x, y))
    if centre_first:
        put(c(centre), 5, 5, w - 10, h - 10)
    put(c(base + 1), 5, 0, w - 10, 5)
    put(c(base + 2 * per_row + 1), 5, h - 5, w - 10, 5)
    put(c(base + per_row), 0, 5, 5, h - 10)
    put(c(base + per_row + 2), w - 5, 5, 5, h - 10)
    if not centre_first:
        put(c(centre), 5, 5, w - 10, h - 10)
    for i, (xx, yy) in ((0, (0, 0)), (2, (w - 5, 0)), (2 * per_row, (0, h - 5)), (2 * per_row + 2, (w - 5, h - 5))):
        out.alpha_composite(c(base + i), (xx, yy))
    return out


def widget_window(w, h, act):
    top, area, bot = load("topwindow.png"), load("areawindow.png"), load("bottomwindow.png")
    f = 3 * act
    win = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    win.alpha_composite(frame(top, 20, 20, f), (0, 0))
    win.alpha_composite(frame(top, 20, 20, f + 2), (w - 20, 0))
    win.alpha_composite(frame(top, 20, 20, f + 1).resize((w - 40, 20)), (20, 0))
    win.alpha_composite(frame(area, 20, 20, f).resize((20, h - 40)), (0, 20))
    win.alpha_composite(frame(area, 20, 20, f + 2).resize((20, h - 40)), (w - 20, 20))
    win.alpha_composite(frame(area, 20, 20, f + 1).resize((w - 40, h - 40)), (20, 20))
    win.alpha_composite(frame(bot, 20, 20, f + 1).resize((w - 40, 20)), (20, h - 20))
    win.alpha_composite(frame(bot, 20, 20, f), (0, h - 20))
    win.alpha_composite(frame(bot, 20, 20, f + 2), (w - 20, h - 20))
    return win


def widget_button(dst, x, y, w, h, state, act, caption):
    name = {"normal": "button.png", "over": "buttonover.png", "clicked": "buttonclicked.png",
            "disable": "buttondisable.png"}[state]
    dst.alpha_composite(cells9(load(name), w, h, 9 * act, 4), (x, y))
    f = font(16)
    colour = (60, 60, 60, 255) if state == "disable" else (0, 0, 0, 255)
    asc, desc = f.getmetrics()
    ImageDraw.Draw(dst).text((x, y + (1 if state == "clicked" else 0) + h // 2 - (asc + desc) // 2), caption,
                             font=f, fill=colour)


def widget_slider(dst, x, y, w, h, act, thumb="normal", buttons=("normal", "normal"), status=0.3, share=0.35):
    suffix = {"normal": "", "over": "over", "clicked": "clicked", "disable": "disable"}
    disabled = thumb == "disable"
    track_img = load("slider%s.png" % ("disable" if disabled else ""))
    bar_img = load("slider%s.png" % suffix[thumb])

    def bg(bx, by, bw, bh):
        base = 0 * 36 + act * 72
        part = Image.new("RGBA", (bw, bh), (0, 0, 0, 0))
        tile_ = block(track_img, base + 6, 12)
        for ty in range(0, bh, 15):
            for tx in range(0, bw, 15):
                part.alpha_composite(tile_, (tx, ty)) if tx + 15 <= bw and ty + 15 <= bh else \
                    part.alpha_composite(tile_.crop((0, 0, min(15, bw - tx), min(15, bh - ty))), (tx, ty))
        part.alpha_composite(cells9(track_img, bw, bh, base + 9, base + 22, 12))
        dst.alpha_composite(part, (bx, by))
    track_len = w - 2 * h
    bg(x + h, y, track_len, h)
    bg(x, y, h, h)
    bg(x + w - h, y, h, h)
    base = act * 72
    bar_w = int(share * track_len)
    bx = x + h + int((track_len - bar_w) * status)
    dst.alpha_composite(cells9(bar_img, bar_w, h, base, base + 13, 12), (bx, y))
    dst.alpha_composite(block(bar_img, base + 3, 12), (bx + bar_w // 2 - 7, y + h // 2 - 7))
    for i, (kind, px) in enumerate(((0, x), (1, x + w - h))):
        st = "disable" if disabled else buttons[i]
        img = load("sliderbuttons%s.png" % suffix[st])
        kb = kind * 3 + act * 72
        dst.alpha_composite(cells9(img, h, h, kb, kb + 25, 24), (px, y))
        dst.alpha_composite(block(img, kb + 12, 24), (px + h // 2 - 7, y + h // 2 - 7))


def widget_list(dst, x, y, w, h, act, disabled, items, selected):
    slider_w = 16
    W = w - slider_w
    img = load("textarea%s.png" % ("disable" if disabled else ""))
    dst.alpha_composite(cells9(img, W, h, 9 * act, 4), (x, y))
    f = font(16)
    asc, desc = f.getmetrics()
    fh = asc + desc
    yy = 0
    inner = dst.crop((x + 2, y + 2, x + W - 2, y + h - 2))
    d = ImageDraw.Draw(inner)
    for i, t in enumerate(items):
        top = 1 + yy
        d.text((1, top), t, font=f, fill=(0, 0, 0, 255))
        for colour, on in (((230, 240, 255), i % 2 == 1), ((220, 220, 220), i == selected)):
            if on:
                box = (1, top, W - 5, top + fh)
                region = inner.crop(box)
                shade = Image.new("RGBA", region.size, colour + (255,))
                inner.paste(ImageChops.multiply(region, shade), box[:2])
        yy += fh + 1
    dst.paste(inner, (x + 2, y + 2))
    # the list's own slider, vertical
    sx = x + W
    track_img = load("slider%s.png" % ("disable" if disabled else ""))
    base = 36 + act * 72
    part = Image.new("RGBA", (slider_w, h - 2 * slider_w), (0, 0, 0, 0))
    tile_ = block(track_img, base + 6, 12)
    for ty in range(0, part.height, 15):
        part.alpha_composite(tile_.crop((0, 0, slider_w if slider_w < 15 else 15, min(15, part.height - ty))), (0, ty))
        part.alpha_composite(tile_.crop((0, 0, slider_w - 15, min(15, part.height - ty))), (15, ty))
    part.alpha_composite(cells9(track_img, part.width, part.height, base + 9, base + 22, 12))
    dst.alpha_composite(part, (sx, y + slider_w))
    bar_h = int((h - 2 * slider_w) * 0.6)
    dst.alpha_composite(cells9(track_img, slider_w, bar_h, base, base + 13, 12), (sx, y + slider_w))
    for kind, py in ((2, y), (3, y + h - slider_w)):
        bimg = load("sliderbuttons%s.png" % ("disable" if disabled else ""))
        kb = kind * 3 + act * 72
        dst.alpha_composite(cells9(bimg, slider_w, slider_w, kb, kb + 25, 24), (sx, py))
        dst.alpha_composite(block(bimg, kb + 12, 24), (sx + slider_w // 2 - 7, py + slider_w // 2 - 7))


def widget_states():
    """A sample window with a button, a slider and a list box in each state."""
    columns = [
        ("inactive (as the script editor shows it)", 0, "normal", dict(thumb="normal"), False),
        ("active, mouse over button and thumb", 1, "over", dict(thumb="over", buttons=("over", "normal")), False),
        ("active, button and thumb pressed", 1, "clicked", dict(thumb="clicked", buttons=("normal", "clicked")), False),
        ("active, everything disabled", 1, "disable", dict(thumb="disable"), True),
    ]
    tiles = []
    for title, act, bstate, sargs, disabled in columns:
        w, h = 300, 250
        win = widget_window(w, h, act)
        widget_button(win, 20, 30, 120, 30, bstate, act, "Run")
        widget_slider(win, 20, 80, 260, 20, act, **sargs)
        widget_list(win, 20, 115, 260, 110, act, disabled, ["print", "pairs", "string", "table", "math"], 2)
        cap = Image.new("RGBA", (w, h + 16), (0, 0, 0, 0))
        ImageDraw.Draw(cap).text((0, 0), title, font=font(11), fill=(40, 46, 56, 255))
        cap.alpha_composite(win, (0, 15))
        tiles.append(cap)
    return tiles


def heading(s, width):
    f = font(20)
    im = Image.new("RGBA", (width, 34), (0, 0, 0, 0))
    ImageDraw.Draw(im).text((0, 4), s, font=f, fill=(29, 35, 44, 255))
    return im


def main():
    width = 1400
    parts = [heading("quorvex artwork: every embedded picture (cells outlined)", width)]
    parts.append(heading("Interface pictures", width))
    parts.append(flow([tile(*e) for e in INTERFACE], width))
    for style, sname in ((0, "Classic"), (1, "Modern (default)"), (2, "Simple")):
        parts.append(heading("Device pictures, style %d: %s" % (style, sname), width))
        tiles = [tile("%s%d.png" % (k, style), cw, ch, z) for k, cw, ch, z in DEVICE_KINDS]
        mock = board(style)
        cap = Image.new("RGBA", (mock.width, mock.height + 16), (0, 0, 0, 0))
        ImageDraw.Draw(cap).text((0, 0), "on a board (energy colour, lamp colours, view border)",
                                 font=font(11), fill=(40, 46, 56, 255))
        cap.paste(mock, (0, 15))
        parts.append(flow(tiles + [cap], width))
    parts.append(heading("Modern board at zoom 0.25, 0.5 and 2 (filtered scaling)", width))
    m = board(1)
    zs = [m.resize((m.width // 4, m.height // 4), Image.LANCZOS),
          m.resize((m.width // 2, m.height // 2), Image.LANCZOS),
          m.crop((0, 40, 260, 180)).resize((520, 280), Image.BILINEAR)]
    parts.append(flow(zs, width))
    parts.append(heading("Script-editor skin", width))
    parts.append(flow([tile(*e) for e in SKIN] + [editor()], width))
    parts.append(heading("Drawn widgets in every state (window, button, slider, list box)", width))
    parts.append(flow(widget_states(), width))
    parts.append(heading("Toolbar, categories, splash, logos, updater", width))
    parts.append(flow([tile(*e) for e in OTHER], width))
    parts.append(heading("Toolbar, tabs and hint as drawn (hover, selected, disabled items)", width))
    parts.append(chrome(width - 40))
    icons = []
    for kind in ("quorvex", "quorvex-board", "quorvex-ic"):
        for s in (16, 24, 32, 48, 64, 128, 256):
            icons.append(tile("icons/%s-%d.png" % (kind, s), None, None, 1 if s >= 32 else 2))
    parts.append(heading("Desktop icons: program, board file, IC file", width))
    parts.append(flow(icons, width))
    total = sum(p.height for p in parts) + 20 * len(parts) + 20
    sheet = Image.new("RGBA", (width + 40, total), SHEET_BG)
    y = 20
    for p in parts:
        sheet.alpha_composite(p, (20, y))
        y += p.height + 12
    sheet = sheet.crop((0, 0, sheet.width, y + 10)).convert("RGB")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    # A 256-colour palette keeps the sheet small enough for the repository.
    sheet.quantize(colors=256, method=Image.MEDIANCUT, dither=Image.FLOYDSTEINBERG).save(OUT, optimize=True)
    print("wrote", OUT, sheet.size)


if __name__ == "__main__":
    main()
