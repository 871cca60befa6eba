"""Device pictures in the three styles: 0 Classic (schematic lines),
1 Modern (flat with soft shading), 2 Simple (minimal, high contrast).

Pictures drawn multiplied by a colour (wires, marks, lamps, bodies, segments,
diodes) are white or grey with alpha shading; pin symbols are drawn black, so
only their alpha counts.
"""
import math

from qvart import (Canvas, cell, strip, save, rrect, circle, poly, fill, stroke, vgrad, rgrad,
                   hexc, with_alpha, mix, text, INK, INK2, INK3, SLATE, MIST, PAPER, WHITE, BLUE,
                   BLUE_L, TEAL, AMBER, GREEN, FONT, FONT_COND)

CLASSIC, MODERN, SIMPLE = 0, 1, 2
G = lambda v, a=1.0: (v, v, v, a)  # grey


# ------------------------------------------------------------------ wire ---

def wire(style):
    # Cells: 0 start cap, 1 middle (stretched along the wire), 2 end cap.
    # The line is centred on row 2.5 of the 5-pixel cell.
    def draw(cr, w, h, part):
        if style == CLASSIC:
            half, round_cap = 1.0, False
        elif style == MODERN:
            half, round_cap = 1.45, True
        else:
            half, round_cap = 2.0, True
        cy = 2.5
        if style == MODERN:
            # a soft rim around the core so filtered scaling stays smooth
            for extra, a in ((0.9, 0.28), (0.0, 1.0)):
                _wire_part(cr, part, half + extra, cy, round_cap, G(1, a))
        else:
            _wire_part(cr, part, half, cy, round_cap, WHITE)
    return strip([cell(5, 5, draw, p) for p in range(3)])


def _wire_part(cr, part, half, cy, round_cap, col):
    if part == 1:
        cr.rectangle(0, cy - half, 5, 2 * half)
    else:
        x0, x1 = (2.5, 5) if part == 0 else (0, 2.5)
        cr.rectangle(x0, cy - half, x1 - x0, 2 * half)
        if round_cap:
            circle(cr, 2.5, cy, half)
        else:
            cr.rectangle(2.5 - half, cy - half, 2 * half, 2 * half)
    fill(cr, col)


def mark(style):
    def draw(cr, w, h):
        c = 4.5
        if style == CLASSIC:
            circle(cr, c, c, 2.9)
            fill(cr, WHITE)
        elif style == MODERN:
            circle(cr, c, c, 4.0)
            fill(cr, G(1, 0.3))
            circle(cr, c, c, 3.3)
            fill(cr, WHITE)
        else:
            cr.rectangle(1, 1, 7, 7)
            fill(cr, WHITE)
    return cell(9, 9, draw)


# --------------------------------------------------------------- switch ---

def switch(style):
    """14 cells: frame = on + 2 hover + 4 lever + 8 pressed (0..11),
    12 and 13: key-controlled emitter off / on (its key name is written over it)."""
    cells = []
    for f in range(12):
        on, hover, lever, pressed = f & 1, (f >> 1) & 1, (f >> 2) & 1, (f >> 3) & 1
        cells.append(cell(40, 40, _switch_cell, style, on, hover, lever, pressed))
    for on in (0, 1):
        cells.append(cell(40, 40, _key_cell, style, on))
    return strip(cells)


def _switch_cell(cr, w, h, style, on, hover, lever, pressed):
    if style == MODERN:
        _housing_modern(cr, hover, pressed)
        if lever:
            # slot with a knob that sits left (off) or right (on)
            rrect(cr, 9, 16, 22, 8, 4)
            fill(cr, hexc("2a323e") if not on else hexc("1f8f55"))
            rrect(cr, 9, 16, 22, 8, 4)
            stroke(cr, G(0, 0.35), 1)
            kx = 25 if on else 15
            circle(cr, kx, 20 + pressed * 0.5, 7.2)
            fill(cr, G(0, 0.25))
            circle(cr, kx, 19.5 + pressed * 0.5, 6.5)
            fill(cr, vgrad(13, 26, [(0, hexc("ffffff")), (1, hexc("d5dbe3"))]))
            circle(cr, kx, 19.5 + pressed * 0.5, 6.5)
            stroke(cr, G(0.35, 0.8), 1)
        else:
            d = 1.0 if pressed else 0.0
            circle(cr, 20, 20.8, 11.5)
            fill(cr, G(0, 0.25))
            if on:
                cap = vgrad(9, 31, [(0, hexc("7de3a1")), (1, hexc("1e9b50"))])
            else:
                cap = vgrad(9, 31, [(0, hexc("fbfcfd")), (1, hexc("c4ccd6"))])
            if pressed:
                cap = vgrad(9, 31, [(0, hexc("1e9b50") if on else hexc("b9c2cd")),
                                    (1, hexc("6fd694") if on else hexc("e9edf1"))])
            circle(cr, 20, 20 + d * 0.5, 10.5 - d)
            fill(cr, cap)
            circle(cr, 20, 20 + d * 0.5, 10.5 - d)
            stroke(cr, hexc("13753b") if on else G(0.45), 1.2)
            if not pressed:
                cr.save()
                circle(cr, 20, 20, 9)
                cr.clip()
                circle(cr, 17, 14, 7)
                fill(cr, G(1, 0.35))
                cr.restore()
    elif style == CLASSIC:
        # schematic contact: terminals left and right, blade open (off) or closed (on)
        bg = G(1) if not pressed else G(0.86)
        if hover:
            bg = mix(bg, hexc("d8e6ff"), 0.7)
        cr.rectangle(3, 3, 34, 34)
        fill(cr, bg)
        cr.rectangle(3, 3, 34, 34)
        stroke(cr, G(0.08), 2 if not hover else 2.6)
        ink = G(0.08)
        circle(cr, 10, 24, 2.4)
        stroke(cr, ink, 1.6)
        circle(cr, 30, 24, 2.4)
        stroke(cr, ink, 1.6)
        if lever:
            # lever: blade hinged at the left terminal
            cr.move_to(12, 23)
            if on:
                cr.line_to(29, 21.5)
            else:
                cr.line_to(27, 12)
            stroke(cr, ink, 2)
        else:
            # push button: a bar held above the contacts by a plunger
            by = 21 if on or pressed else 16
            cr.move_to(9, by)
            cr.line_to(31, by)
            stroke(cr, ink, 2)
            cr.move_to(20, by)
            cr.line_to(20, 7)
            stroke(cr, ink, 1.6)
            cr.move_to(15, 7)
            cr.line_to(25, 7)
            stroke(cr, ink, 2)
        if on:
            circle(cr, 31.5, 9, 3)
            fill(cr, ink)
    else:
        bg = hexc("ffd400") if on else G(1)
        if pressed:
            bg = mix(bg, G(0.55), 0.35)
        rrect(cr, 3, 3, 34, 34, 4)
        fill(cr, bg)
        rrect(cr, 3, 3, 34, 34, 4)
        stroke(cr, hexc("1060ff") if hover else G(0), 3)
        if lever:
            rrect(cr, 10, 16, 20, 8, 4)
            stroke(cr, G(0), 2.5)
            circle(cr, 26 if on else 14, 20, 5)
            fill(cr, G(0))
        else:
            circle(cr, 20, 20, 8 if not pressed else 7)
            if on:
                fill(cr, G(0))
            else:
                stroke(cr, G(0), 3)


def _housing_modern(cr, hover, pressed):
    rrect(cr, 3, 4, 34, 34, 7)
    fill(cr, G(0, 0.22))
    rrect(cr, 3, 3, 34, 34, 7)
    top, bot = (hexc("f6f8fb"), hexc("d6dde6")) if not pressed else (hexc("dfe4ea"), hexc("eef1f5"))
    fill(cr, vgrad(3, 37, [(0, top), (1, bot)]))
    rrect(cr, 3.5, 3.5, 33, 33, 6.5)
    stroke(cr, hexc("4a90ff") if hover else G(0.55, 0.9), 1.6 if hover else 1)


def _key_cell(cr, w, h, style, on):
    # A keycap; the key name is written over it in black, so its face stays light.
    if style == MODERN:
        rrect(cr, 2, 3.5, 36, 35, 7)
        fill(cr, G(0, 0.25))
        rrect(cr, 2, 2, 36, 35, 7)
        fill(cr, hexc("9fd9b4") if on else hexc("c3cbd5"))
        face = (5, 4 + on, 30, 27)
        rrect(cr, *face, 5)
        fill(cr, vgrad(4, 32, [(0, hexc("ffffff")), (1, hexc("e3f7ea") if on else hexc("eef1f5"))]))
        rrect(cr, 2.5, 2.5, 35, 34, 6.5)
        stroke(cr, hexc("2fae5b") if on else G(0.5), 1.4 if on else 1)
    elif style == CLASSIC:
        cr.rectangle(3, 3, 34, 34)
        fill(cr, G(1) if not on else G(0.88))
        cr.rectangle(3, 3, 34, 34)
        stroke(cr, G(0.08), 2)
        cr.rectangle(7, 7, 26, 26)
        stroke(cr, G(0.08, 0.6), 1)
        if on:
            circle(cr, 31.5, 9, 2.5)
            fill(cr, G(0.08))
    else:
        rrect(cr, 3, 3, 34, 34, 4)
        fill(cr, hexc("ffd400") if on else G(1))
        rrect(cr, 3, 3, 34, 34, 4)
        stroke(cr, G(0), 3)


# ------------------------------------------------------------------ lamp ---

def led(style):
    """0 lamp off and 1 lamp lit (tinted by the lamp colour, so the lit lamp
    carries its own coloured halo), 2 off gloss and 3 lit sparkle (added as
    white light over the lamp; kept small so the lamp keeps its colour)."""
    def lamp(cr, w, h, lit):
        if style == MODERN:
            if lit:
                circle(cr, 20, 20, 20)
                fill(cr, rgrad(20, 20, 12, 20, [(0, G(1, 0.75)), (0.45, G(1, 0.3)), (1, G(1, 0))]))
            else:
                circle(cr, 20, 21, 17)
                fill(cr, G(0, 0.25))
            circle(cr, 20, 20, 16.5)
            fill(cr, vgrad(3, 37, [(0, G(0.80)), (1, G(0.52))]) if not lit else
                 vgrad(3, 37, [(0, G(0.98)), (1, G(0.80))]))
            circle(cr, 20, 20, 13)
            if lit:
                fill(cr, rgrad(20, 20, 1, 13, [(0, G(1)), (0.75, G(1)), (1, G(0.88))]))
            else:
                fill(cr, rgrad(20, 22, 1, 13, [(0, G(0.50)), (1, G(0.28))]))
            circle(cr, 20, 20, 13)
            stroke(cr, G(0.2, 0.5), 1)
        elif style == CLASSIC:
            if lit:
                circle(cr, 20, 20, 19.5)
                fill(cr, rgrad(20, 20, 14, 19.5, [(0, G(1, 0.6)), (1, G(1, 0))]))
            circle(cr, 20, 20, 14)
            fill(cr, G(1) if lit else G(0.42))
            circle(cr, 20, 20, 14)
            stroke(cr, G(0.08), 2)
            # the diode symbol inside the lamp
            poly(cr, [(14, 13), (14, 27), (25, 20)])
            if lit:
                stroke(cr, G(0.08), 1.4)
            else:
                fill(cr, G(0.08, 0.55))
            cr.move_to(25.5, 13)
            cr.line_to(25.5, 27)
            stroke(cr, G(0.08), 1.6)
        else:
            if lit:
                circle(cr, 20, 20, 20)
                fill(cr, rgrad(20, 20, 15, 20, [(0, G(1, 0.7)), (1, G(1, 0))]))
            circle(cr, 20, 20, 15)
            fill(cr, G(1) if lit else G(0.22))
            circle(cr, 20, 20, 15)
            stroke(cr, G(0), 3)

    def gloss(cr, w, h, lit):
        if style == MODERN:
            cr.save()
            cr.translate(16, 14)
            cr.scale(1.0, 0.62)
            circle(cr, 0, 0, 6.5)
            cr.restore()
            fill(cr, rgrad(16, 12.5, 0, 6.5, [(0, G(1, 0.8 if lit else 0.45)), (1, G(1, 0))]))
            if lit:
                circle(cr, 20, 20, 5)
                fill(cr, rgrad(20, 20, 0, 5, [(0, G(1, 0.45)), (1, G(1, 0))]))
        elif style == CLASSIC:
            if lit:
                # two little light arrows leaving the lamp
                for dx in (0, 6):
                    x0, y0 = 28 + dx, 10 - dx * 0.2
                    cr.move_to(x0 - 5, y0 + 5)
                    cr.line_to(x0, y0)
                    stroke(cr, G(1, 0.9), 1.5)
                    poly(cr, [(x0 + 1, y0 - 1), (x0 - 3.5, y0 + 0.2), (x0 - 0.2, y0 + 3.5)])
                    fill(cr, G(1, 0.9))
            else:
                circle(cr, 16, 15, 2.5)
                fill(cr, G(1, 0.25))
        else:
            circle(cr, 15, 14, 3 if lit else 2.5)
            fill(cr, G(1, 0.7 if lit else 0.3))
    cells = [cell(40, 40, lamp, 0), cell(40, 40, lamp, 1), cell(40, 40, gloss, 0), cell(40, 40, gloss, 1)]
    return strip(cells)


# ------------------------------------------------------------------ body ---

def device(style):
    """Nine-slice body, 3 x 3 cells of 20 x 20, tinted by the type colour."""
    def draw(cr, w, h):
        if style == MODERN:
            rrect(cr, 1, 2, 58, 58, 7)
            fill(cr, G(0, 0.18))
            rrect(cr, 1, 1, 58, 57.5, 7)
            fill(cr, vgrad(1, 59, [(0, G(1)), (0.34, G(0.97)), (0.66, G(0.93)), (1, G(0.86))]))
            rrect(cr, 1.5, 1.5, 57, 56.5, 6.5)
            stroke(cr, G(0.42, 0.85), 1)
            cr.move_to(7, 2.6)
            cr.line_to(53, 2.6)
            stroke(cr, G(1, 0.9), 1)
        elif style == CLASSIC:
            cr.rectangle(1, 1, 58, 58)
            fill(cr, G(1))
            cr.rectangle(2, 2, 56, 56)
            stroke(cr, G(0.06), 2)
        else:
            rrect(cr, 1, 1, 58, 58, 4)
            fill(cr, G(1))
            rrect(cr, 2.5, 2.5, 55, 55, 3)
            stroke(cr, G(0.0), 3)
    return cell(60, 60, draw)


def connections(style):
    """0 pin on the right edge, 1 bottom, 2 left, 3 top, 4 inversion bubble."""
    def pin(cr, w, h, side):
        cr.translate(10, 10)
        cr.rotate(side * math.pi / 2)  # right, bottom, left, top
        if style == MODERN:
            rrect(cr, -2.5, -3.5, 7.5, 7, 2.2)
            fill(cr, G(0.1, 0.9))
        elif style == CLASSIC:
            cr.rectangle(-1, -1, 9, 2)
            fill(cr, G(0))
        else:
            cr.rectangle(-3, -3.5, 7, 7)
            fill(cr, G(0))

    def bubble(cr, w, h):
        if style == MODERN:
            circle(cr, 10, 10, 4.6)
            fill(cr, hexc("ffffff"))
            circle(cr, 10, 10, 4.6)
            stroke(cr, G(0.16), 1.6)
        elif style == CLASSIC:
            circle(cr, 10, 10, 4.2)
            fill(cr, WHITE)
            circle(cr, 10, 10, 4.2)
            stroke(cr, G(0.05), 1.5)
        else:
            circle(cr, 10, 10, 5)
            fill(cr, WHITE)
            circle(cr, 10, 10, 5)
            stroke(cr, G(0), 2.4)
    cells = [cell(20, 20, pin, s) for s in range(4)] + [cell(20, 20, bubble)]
    return strip(cells)


# --------------------------------------------------------------- display ---

# Segment order of the frames 1..7: bit n = frame - 1.
SEG_ORDER = ["ur", "lr", "ul", "ll", "bottom", "middle", "top"]


def _seg_polys(slant):
    """Seven hexagonal segments of a digit centred in a 100 x 160 cell."""
    L, R, T, B = 26.0, 74.0, 26.0, 134.0
    M = (T + B) / 2
    t = 10.0   # thickness
    g = 1.6    # gap
    h = t / 2

    def horiz(y):
        return [(L + g + h, y), (L + g + t, y - h), (R - g - t, y - h), (R - g - h, y),
                (R - g - t, y + h), (L + g + t, y + h)]

    def vert(x, y0, y1):
        return [(x, y0 + g + h), (x + h, y0 + g + t), (x + h, y1 - g - t), (x, y1 - g - h),
                (x - h, y1 - g - t), (x - h, y0 + g + t)]
    segs = {
        "top": horiz(T), "middle": horiz(M), "bottom": horiz(B),
        "ul": vert(L, T, M), "ll": vert(L, M, B), "ur": vert(R, T, M), "lr": vert(R, M, B),
    }

    def sl(p):
        x, y = p
        return (x + (80 - y) * slant, y)
    return {k: [sl(p) for p in v] for k, v in segs.items()}


def digital(style):
    slant = 0.08 if style == MODERN else 0.0
    segs = _seg_polys(slant)

    def body(cr, w, h):
        if style == MODERN:
            rrect(cr, 2, 3, 96, 156, 10)
            fill(cr, G(0, 0.3))
            rrect(cr, 2, 2, 96, 155, 10)
            fill(cr, vgrad(2, 157, [(0, hexc("3a4350")), (1, hexc("232930"))]))
            rrect(cr, 8, 8, 84, 143, 6)
            fill(cr, vgrad(8, 151, [(0, hexc("151a20")), (1, hexc("1c2128"))]))
            rrect(cr, 8.5, 8.5, 83, 142, 5.5)
            stroke(cr, G(0, 0.6), 1)
            for p in segs.values():
                poly(cr, p)
                fill(cr, hexc("2a3139"))
            # glass reflection
            cr.save()
            rrect(cr, 8, 8, 84, 143, 6)
            cr.clip()
            poly(cr, [(8, 8), (92, 8), (92, 40), (8, 70)])
            fill(cr, vgrad(8, 70, [(0, G(1, 0.07)), (1, G(1, 0.0))]))
            cr.restore()
            rrect(cr, 2.5, 2.5, 95, 154, 9.5)
            stroke(cr, G(0.62, 0.7), 1)
        elif style == CLASSIC:
            cr.rectangle(2, 2, 96, 156)
            fill(cr, G(1))
            cr.rectangle(3, 3, 94, 154)
            stroke(cr, G(0.06), 2)
            for p in segs.values():
                poly(cr, p)
                stroke(cr, G(0.75), 1)
        else:
            rrect(cr, 2, 2, 96, 156, 6)
            fill(cr, G(0.04))
            for p in segs.values():
                poly(cr, p)
                fill(cr, G(0.16))

    def seg(cr, w, h, name):
        p = segs[name]
        if style == MODERN:
            for width, a in ((9, 0.10), (5, 0.18), (2.5, 0.3)):
                poly(cr, p)
                stroke(cr, G(1, a), width)
            poly(cr, p)
            fill(cr, G(1))
        elif style == CLASSIC:
            poly(cr, p)
            fill(cr, G(1))
            poly(cr, p)
            stroke(cr, G(0.06), 1.4)
        else:
            poly(cr, p)
            fill(cr, G(1))
    cells = [cell(100, 160, body)] + [cell(100, 160, seg, n) for n in SEG_ORDER]
    return strip(cells)


# ----------------------------------------------------------------- diode ---

def diode(style):
    """Diode pointing right; drawn masked, so it never uses pure black."""
    def draw(cr, w, h):
        if style == MODERN:
            poly(cr, [(4.5, 4.5), (4.5, 15.5), (13.5, 10)])
            fill(cr, WHITE, preserve=True)
            cr.set_line_width(1.2)
            cr.stroke()
            cr.rectangle(13.6, 4, 2.4, 12)
            fill(cr, WHITE)
        elif style == CLASSIC:
            cr.move_to(0, 10)
            cr.line_to(20, 10)
            stroke(cr, WHITE, 1.6)
            poly(cr, [(5.5, 4.5), (5.5, 15.5), (14, 10)])
            stroke(cr, WHITE, 1.6)
            cr.move_to(14.5, 4)
            cr.line_to(14.5, 16)
            stroke(cr, WHITE, 1.8)
        else:
            poly(cr, [(3, 3), (3, 17), (14, 10)])
            fill(cr, WHITE)
            cr.rectangle(14, 3, 3.5, 14)
            fill(cr, WHITE)
    return cell(20, 20, draw)


# --------------------------------------------------------- shift register ---

def shift(style):
    """0 upper row off, 1 upper on, 2 lower off, 3 lower on (21 x 21, top-left)."""
    def draw(cr, w, h, lower, on):
        if style == MODERN:
            rrect(cr, 2, 3, 17, 17, 4)
            fill(cr, G(0, 0.25))
            rrect(cr, 2, 2, 17, 17, 4)
            if on:
                base = hexc("2f7be6") if not lower else hexc("e58a12")
                light = hexc("8fc0ff") if not lower else hexc("ffcf7a")
                fill(cr, vgrad(2, 19, [(0, light), (1, base)]))
                circle(cr, 10.5, 10.5, 3)
                fill(cr, G(1, 0.9))
            else:
                fill(cr, vgrad(2, 19, [(0, hexc("2a323e")), (1, hexc("3b4552"))]))
                circle(cr, 10.5, 10.5, 2.5)
                stroke(cr, G(1, 0.25), 1)
            rrect(cr, 2.5, 2.5, 16, 16, 3.5)
            stroke(cr, G(0, 0.35), 1)
        elif style == CLASSIC:
            cr.rectangle(2.5, 2.5, 16, 16)
            fill(cr, G(0.1) if on else G(1))
            cr.rectangle(2.5, 2.5, 16, 16)
            stroke(cr, G(0.06), 1.4)
            text(cr, "1" if on else "0", 10.5, 15.5, 12, G(1) if on else G(0.1), anchor="c")
        else:
            rrect(cr, 2, 2, 17, 17, 3)
            fill(cr, hexc("ffd400") if on else G(1))
            rrect(cr, 2.75, 2.75, 15.5, 15.5, 2.5)
            stroke(cr, G(0), 1.8)
            if on:
                circle(cr, 10.5, 10.5, 3.5)
                fill(cr, G(0))
    cells = [cell(21, 21, draw, lo, on) for lo in (0, 1) for on in (0, 1)]
    return strip(cells)


# --------------------------------------------------------------- speaker ---

def speaker(style):
    def draw(cr, w, h, on):
        if style == MODERN:
            rrect(cr, 3, 4, 34, 34, 8)
            fill(cr, G(0, 0.22))
            rrect(cr, 3, 3, 34, 34, 8)
            fill(cr, vgrad(3, 37, [(0, hexc("f6f8fb")), (1, hexc("d6dde6"))]))
            rrect(cr, 3.5, 3.5, 33, 33, 7.5)
            stroke(cr, G(0.55, 0.9), 1)
            ink = hexc("2f7be6") if on else hexc("3a4453")
            _speaker_glyph(cr, 9, 20, 1.0, ink)
            _waves(cr, 21, 20, on, ink, 1.8, 3 if on else 0)
            if not on:
                cr.move_to(24, 16)
                cr.line_to(30, 24)
                cr.move_to(30, 16)
                cr.line_to(24, 24)
                stroke(cr, G(0.45), 1.8)
        elif style == CLASSIC:
            cr.rectangle(3, 3, 34, 34)
            fill(cr, G(1))
            cr.rectangle(3, 3, 34, 34)
            stroke(cr, G(0.06), 2)
            cr.rectangle(9, 16, 5, 8)
            stroke(cr, G(0.06), 1.6)
            poly(cr, [(14, 16), (21, 10), (21, 30), (14, 24)])
            stroke(cr, G(0.06), 1.6)
            if on:
                _waves(cr, 22, 20, 1, G(0.06), 1.5, 3)
        else:
            rrect(cr, 3, 3, 34, 34, 4)
            fill(cr, hexc("ffd400") if on else G(1))
            rrect(cr, 4.5, 4.5, 31, 31, 3)
            stroke(cr, G(0), 3)
            _speaker_glyph(cr, 9, 20, 1.0, G(0))
            if on:
                _waves(cr, 21, 20, 1, G(0), 2.6, 2)
    return strip([cell(40, 40, draw, 0), cell(40, 40, draw, 1)])


def _speaker_glyph(cr, x, cy, s, col):
    poly(cr, [(x, cy - 4 * s), (x + 5 * s, cy - 4 * s), (x + 11 * s, cy - 9 * s),
              (x + 11 * s, cy + 9 * s), (x + 5 * s, cy + 4 * s), (x, cy + 4 * s)])
    fill(cr, col)


def _waves(cr, x, cy, on, col, width, n):
    for i in range(n):
        r = 5 + i * 4.5
        cr.new_sub_path()
        cr.arc(x, cy, r, -math.pi / 3.2, math.pi / 3.2)
        stroke(cr, with_alpha(col, 1.0 - i * 0.22), width)


KINDS = ["wire", "mark", "switch", "led", "device", "connections", "digital", "diode", "shift", "speaker"]
MAKERS = {"wire": wire, "mark": mark, "switch": switch, "led": led, "device": device,
          "connections": connections, "digital": digital, "diode": diode, "shift": shift,
          "speaker": speaker}


def build():
    for style in (0, 1, 2):
        for kind in KINDS:
            save(MAKERS[kind](style), "%s%d.png" % (kind, style))
