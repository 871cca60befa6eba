"""24 x 24 icons: the toolbar strip and the device-category strip.

Icons are flat with a soft vertical shade and a dark outline, so they still
read as silhouettes when the toolbar draws a disabled item in black at low
alpha. They avoid large near-white areas (a hovered icon is brightened)."""
import math

from PIL import Image

from qvart import (Canvas, bleed, cell, strip, save, rrect, circle, poly, fill, stroke, vgrad, hgrad,
                   rgrad, hexc, with_alpha, mix, text, INK, INK2, INK3, SLATE, MIST, WHITE, BLUE,
                   BLUE_D, BLUE_L, TEAL, GREEN, RED, RED_D, AMBER, VIOLET, GOLD, FONT)

G = lambda v, a=1.0: (v, v, v, a)
LINE = hexc("27303b")          # outline ink
PAGE_T, PAGE_B = hexc("f1f4f8"), hexc("d3dbe5")


def shade(y0, y1, c):
    """Flat colour with a gentle top-to-bottom shade."""
    return vgrad(y0, y1, [(0, mix(c, WHITE, 0.22)), (1, mix(c, (0, 0, 0, 1), 0.10))])


def outline(cr, w=1.2):
    stroke(cr, LINE, w)


# ----------------------------------------------------------- primitives ---

def page(cr, x=4.5, y=2.5, w=13, h=19, fold=4.5):
    poly(cr, [(x, y), (x + w - fold, y), (x + w, y + fold), (x + w, y + h), (x, y + h)])
    fill(cr, vgrad(y, y + h, [(0, PAGE_T), (1, PAGE_B)]), preserve=True)
    outline(cr)
    poly(cr, [(x + w - fold, y), (x + w - fold, y + fold), (x + w, y + fold)])
    fill(cr, hexc("b8c3d1"), preserve=True)
    outline(cr, 1.0)


def badge_plus(cr, cx, cy, col=GREEN):
    circle(cr, cx, cy, 5.2)
    fill(cr, shade(cy - 5, cy + 5, col), preserve=True)
    outline(cr, 1.0)
    cr.move_to(cx - 2.6, cy)
    cr.line_to(cx + 2.6, cy)
    cr.move_to(cx, cy - 2.6)
    cr.line_to(cx, cy + 2.6)
    stroke(cr, WHITE, 1.6)


def badge_x(cr, cx, cy):
    circle(cr, cx, cy, 5.2)
    fill(cr, shade(cy - 5, cy + 5, RED), preserve=True)
    outline(cr, 1.0)
    d = 2.2
    cr.move_to(cx - d, cy - d)
    cr.line_to(cx + d, cy + d)
    cr.move_to(cx + d, cy - d)
    cr.line_to(cx - d, cy + d)
    stroke(cr, WHITE, 1.6)


def chip(cr, x, y, w, h, body=INK3, legs=3):
    for i in range(legs):
        yy = y + (i + 0.5) * h / legs
        cr.rectangle(x - 2.5, yy - 0.9, w + 5, 1.8)
    fill(cr, hexc("8d98a7"))
    rrect(cr, x, y, w, h, 1.8)
    fill(cr, shade(y, y + h, body), preserve=True)
    outline(cr, 1.0)


def disk(cr, x=3.5, y=3.5, s=17):
    rrect(cr, x, y, s, s, 2.2)
    fill(cr, shade(y, y + s, BLUE), preserve=True)
    outline(cr)
    rrect(cr, x + 3, y + 0.5, s - 6, 5.5, 0.8)
    fill(cr, hexc("dfe7f2"))
    cr.rectangle(x + s - 7, y + 1.5, 2, 3.5)
    fill(cr, INK3)
    rrect(cr, x + 2.5, y + s - 7.5, s - 5, 7, 1)
    fill(cr, hexc("f2f5f9"))
    for i in range(2):
        cr.rectangle(x + 4.5, y + s - 5.5 + i * 2.5, s - 9, 1)
        fill(cr, hexc("9fb0c4"))


def arrow_curve(cr, flip):
    cr.save()
    if flip:
        cr.translate(24, 0)
        cr.scale(-1, 1)
    cr.new_sub_path()
    cr.arc(12.5, 13.5, 6.5, math.radians(180), math.radians(400))
    cr.set_line_cap(1)
    stroke(cr, LINE, 5.2)
    cr.new_sub_path()
    cr.arc(12.5, 13.5, 6.5, math.radians(180), math.radians(400))
    stroke(cr, shade(6, 20, BLUE), 3.0)
    poly(cr, [(1.5, 12.5), (11.5, 12.5), (6.5, 19.5)])
    fill(cr, shade(12, 20, BLUE), preserve=True)
    outline(cr, 1.1)
    cr.restore()


def magnifier(cr, sign):
    cr.move_to(15, 15)
    cr.line_to(21, 21)
    stroke(cr, LINE, 4.6)
    cr.move_to(15, 15)
    cr.line_to(20.6, 20.6)
    stroke(cr, hexc("8a6b3d"), 2.6)
    circle(cr, 10, 10, 7)
    fill(cr, rgrad(8, 8, 1, 8, [(0, hexc("e8f2ff")), (1, hexc("9cc3f2"))]), preserve=True)
    stroke(cr, LINE, 1.8)
    if sign in "+-":
        cr.move_to(6.5, 10)
        cr.line_to(13.5, 10)
        if sign == "+":
            cr.move_to(10, 6.5)
            cr.line_to(10, 13.5)
        stroke(cr, BLUE_D, 2.2)
    else:
        text(cr, "1:1", 10, 12.6, 6.6, BLUE_D, bold=True, anchor="c")


def gate_body(cr, kind, bubble=False, x0=4.0):
    """kind 'and', 'or', 'xor', 'buf' in a 24 x 24 box, input leads left."""
    col = hexc("cfe0f7")
    # leads
    for y in (8.5, 15.5):
        cr.move_to(0.5, y)
        cr.line_to(x0 + 3, y)
    cr.move_to(18, 12)
    cr.line_to(23.5, 12)
    stroke(cr, LINE, 1.6)
    if kind == "and":
        cr.move_to(x0, 4)
        cr.line_to(x0 + 7, 4)
        cr.arc(x0 + 7, 12, 8, -math.pi / 2, math.pi / 2)
        cr.line_to(x0, 20)
        cr.close_path()
    elif kind == "buf":
        poly(cr, [(x0 + 1, 4.5), (x0 + 1, 19.5), (x0 + 13, 12)])
    else:
        if kind == "xor":
            cr.move_to(x0 - 2.4, 4)
            cr.curve_to(x0 + 1.6, 9, x0 + 1.6, 15, x0 - 2.4, 20)
            stroke(cr, LINE, 1.5)
        cr.move_to(x0, 4)
        cr.curve_to(x0 + 8, 4, x0 + 13, 7, x0 + 15, 12)
        cr.curve_to(x0 + 13, 17, x0 + 8, 20, x0, 20)
        cr.curve_to(x0 + 4, 15, x0 + 4, 9, x0, 4)
        cr.close_path()
    fill(cr, shade(4, 20, col), preserve=True)
    outline(cr, 1.5)
    if bubble:
        tip = {"and": x0 + 15, "buf": x0 + 13, "or": x0 + 15, "xor": x0 + 15}[kind]
        circle(cr, tip + 2.2, 12, 2.2)
        fill(cr, WHITE, preserve=True)
        outline(cr, 1.3)


def speaker_glyph(cr, col=INK3):
    poly(cr, [(3, 9), (8, 9), (14, 4), (14, 20), (8, 15), (3, 15)])
    fill(cr, shade(4, 20, col), preserve=True)
    outline(cr, 1.1)
    for i, r in enumerate((4.0, 7.5)):
        cr.new_sub_path()
        cr.arc(14.5, 12, r, -math.pi / 3.3, math.pi / 3.3)
        stroke(cr, BLUE, 1.8)


# --------------------------------------------------------------- toolbar ---

def _tb_new(cr):
    page(cr)
    badge_plus(cr, 17, 17)


def _tb_open(cr):
    poly(cr, [(2.5, 5.5), (9, 5.5), (11, 7.5), (19.5, 7.5), (19.5, 19.5), (2.5, 19.5)])
    fill(cr, shade(5, 20, hexc("d9962a")), preserve=True)
    outline(cr)
    rrect(cr, 5, 4, 13, 9, 1)
    fill(cr, PAGE_T, preserve=True)
    outline(cr, 0.9)
    poly(cr, [(5.5, 10.5), (22.5, 10.5), (19.5, 19.5), (2.5, 19.5)])
    fill(cr, shade(10, 20, AMBER), preserve=True)
    outline(cr)


def _tb_save(cr):
    disk(cr)


def _tb_saveas(cr):
    disk(cr, 2.5, 2.5, 16)
    cr.save()
    cr.translate(17, 15)
    cr.rotate(math.radians(45))
    rrect(cr, -2.3, -8, 4.6, 12, 1)
    fill(cr, shade(-8, 4, GOLD), preserve=True)
    outline(cr, 1.0)
    poly(cr, [(-2.3, 4), (2.3, 4), (0, 8)])
    fill(cr, hexc("f3d9a8"), preserve=True)
    outline(cr, 1.0)
    cr.restore()


def _tb_close(cr):
    rrect(cr, 2.5, 5.5, 15, 14, 2)
    fill(cr, shade(5, 20, hexc("a9b4c2")), preserve=True)
    outline(cr)
    cr.rectangle(2.5, 5.5, 15, 4)
    fill(cr, shade(5, 10, SLATE))
    rrect(cr, 2.5, 5.5, 15, 14, 2)
    outline(cr)
    badge_x(cr, 17.5, 17)


def _tb_undo(cr):
    arrow_curve(cr, False)


def _tb_redo(cr):
    arrow_curve(cr, True)


def _tb_pointer(cr):
    poly(cr, [(6, 2.5), (6, 19), (10, 15.2), (13, 21.5), (15.8, 20.2), (12.9, 14), (18.5, 14)])
    fill(cr, shade(2, 22, hexc("e3e9f1")), preserve=True)
    stroke(cr, LINE, 1.4)


def _tb_device(cr):
    chip(cr, 4.5, 4.5, 11, 13)
    badge_plus(cr, 17.5, 17.5)


def _tb_wire(cr):
    cr.move_to(5, 18)
    cr.line_to(12, 18)
    cr.line_to(12, 6)
    cr.line_to(19, 6)
    stroke(cr, LINE, 4.4)
    cr.move_to(5, 18)
    cr.line_to(12, 18)
    cr.line_to(12, 6)
    cr.line_to(19, 6)
    stroke(cr, shade(4, 20, BLUE), 2.4)
    for x, y in ((4.5, 18), (19.5, 6)):
        circle(cr, x, y, 3.2)
        fill(cr, shade(y - 3, y + 3, TEAL), preserve=True)
        outline(cr, 1.1)


def _tb_diode(cr):
    cr.move_to(1, 12)
    cr.line_to(23, 12)
    stroke(cr, LINE, 1.8)
    poly(cr, [(6, 5), (6, 19), (16, 12)])
    fill(cr, shade(5, 19, hexc("d04a7a")), preserve=True)
    outline(cr, 1.3)
    cr.rectangle(16, 4.5, 2.6, 15)
    fill(cr, LINE)


def _tb_move(cr):
    for ang in range(4):
        cr.save()
        cr.translate(12, 12)
        cr.rotate(ang * math.pi / 2)
        poly(cr, [(11, 0), (6, -5), (6, -2), (0, -2), (0, 2), (6, 2), (6, 5)])
        fill(cr, shade(-5, 5, BLUE))
        cr.restore()
    for ang in range(4):
        cr.save()
        cr.translate(12, 12)
        cr.rotate(ang * math.pi / 2)
        poly(cr, [(11, 0), (6, -5), (6, -2), (2, -2)], close=False)
        poly(cr, [(2, 2), (6, 2), (6, 5), (11, 0)], close=False)
        outline(cr, 1.1)
        cr.restore()


def _tb_caption(cr):
    text(cr, "A", 11.5, 18.5, 19, LINE, bold=True, anchor="c")
    text(cr, "A", 11.0, 18.0, 19, hexc("8a63d2"), bold=True, anchor="c")
    cr.rectangle(3, 20.5, 18, 2)
    fill(cr, LINE)


def _tb_invert(cr):
    cr.move_to(1, 12)
    cr.line_to(8, 12)
    cr.move_to(16, 12)
    cr.line_to(23, 12)
    stroke(cr, LINE, 1.8)
    circle(cr, 12, 12, 5.2)
    fill(cr, shade(7, 17, hexc("e9edf2")), preserve=True)
    stroke(cr, hexc("8a63d2"), 2.6)
    circle(cr, 12, 12, 6.6)
    stroke(cr, LINE, 0.9)


def _tb_remove(cr):
    cr.save()
    cr.translate(12, 12)
    cr.rotate(math.radians(-40))
    rrect(cr, -9, -5, 18, 10, 2.4)
    fill(cr, shade(-5, 5, hexc("f07a8e")), preserve=True)
    outline(cr)
    rrect(cr, -9, -5, 7, 10, 2.4)
    fill(cr, shade(-5, 5, hexc("5a87d6")), preserve=True)
    outline(cr)
    cr.restore()
    cr.move_to(9, 21.5)
    cr.line_to(21, 21.5)
    stroke(cr, LINE, 1.4)


def _tb_ic(cr):
    chip(cr, 5, 3.5, 14, 17, body=INK3, legs=4)
    text(cr, "IC", 12, 15.5, 7.5, hexc("f2f5f9"), bold=True, anchor="c")
    circle(cr, 8, 6.5, 1.1)
    fill(cr, GOLD)


def _tb_net(cr):
    rrect(cr, 2.5, 2.5, 19, 19, 2)
    fill(cr, hexc("fdf3d6"))
    for i in range(4):
        v = 2.5 + i * 19 / 3
        cr.move_to(v, 2.5)
        cr.line_to(v, 21.5)
        cr.move_to(2.5, v)
        cr.line_to(21.5, v)
    stroke(cr, hexc("b8a15a"), 1.3)
    rrect(cr, 2.5, 2.5, 19, 19, 2)
    outline(cr)


def _tb_grid(cr):
    rrect(cr, 2.5, 2.5, 19, 19, 2)
    fill(cr, hexc("fdf3d6"), preserve=True)
    outline(cr)
    for i in range(4):
        for j in range(4):
            circle(cr, 6 + i * 4, 6 + j * 4, 1.25)
            fill(cr, LINE)


def _tb_focus(cr):
    for sx, sy in ((0, 0), (1, 0), (0, 1), (1, 1)):
        x = 3 if sx == 0 else 21
        y = 3 if sy == 0 else 21
        dx = 5 if sx == 0 else -5
        dy = 5 if sy == 0 else -5
        cr.move_to(x + dx, y)
        cr.line_to(x, y)
        cr.line_to(x, y + dy)
    stroke(cr, LINE, 2.2)
    chip(cr, 8.5, 8, 7, 8, body=BLUE, legs=2)


def _tb_zoomin(cr):
    magnifier(cr, "+")


def _tb_zoomout(cr):
    magnifier(cr, "-")


def _tb_zoom100(cr):
    magnifier(cr, "1")


def _tb_pause(cr):
    for x in (5.5, 13.5):
        rrect(cr, x, 4.5, 5, 15, 1.3)
        fill(cr, shade(4, 20, BLUE), preserve=True)
        outline(cr, 1.1)


def _tb_step(cr):
    poly(cr, [(4.5, 4.5), (4.5, 19.5), (15, 12)])
    fill(cr, shade(4, 20, GREEN), preserve=True)
    outline(cr, 1.2)
    rrect(cr, 15.5, 4.5, 4, 15, 1)
    fill(cr, shade(4, 20, GREEN), preserve=True)
    outline(cr, 1.1)


TOOLBAR = [_tb_new, _tb_open, _tb_save, _tb_saveas, _tb_close, None, _tb_undo, _tb_redo, None,
           _tb_pointer, _tb_device, _tb_wire, _tb_diode, _tb_move, _tb_caption, _tb_invert,
           _tb_remove, _tb_ic, None, _tb_net, _tb_grid, _tb_focus, _tb_zoomin, _tb_zoomout,
           _tb_zoom100, None, _tb_pause, _tb_step]


def icon_cell(fn, size=24):
    c = Canvas(size, size)
    if fn is not None:
        if size != 24:
            c.cr.scale(size / 24.0, size / 24.0)
        fn(c.cr)
    return c.image()


def toolbar():
    # Blank cells stay uniform (every byte 0): the toolbar turns them into separators.
    cells = [bleed(icon_cell(fn)) if fn else Image.new("RGBA", (24, 24), (0, 0, 0, 0))
             for fn in TOOLBAR]
    for i, (fn, im) in enumerate(zip(TOOLBAR, cells)):
        assert sampled_blank(im) == (fn is None), "toolbar cell %d has the wrong blankness" % i
    return strip(cells)


def sampled_blank(im):
    """The toolbar's blank test: every 4th pixel equals the pixel at (0, 0)."""
    px = im.load()
    c = px[0, 0]
    return all(px[x, y] == c for y in range(0, im.height, 4) for x in range(0, im.width, 4))


# ------------------------------------------------------------ categories ---

def _k_all(cr):
    cols = [BLUE, TEAL, AMBER, VIOLET]
    for i, c in enumerate(cols):
        x = 3.5 + (i % 2) * 9
        y = 3.5 + (i // 2) * 9
        rrect(cr, x, y, 8, 8, 1.8)
        fill(cr, shade(y, y + 8, c), preserve=True)
        outline(cr, 1.0)


def _k_emitter(cr):
    rrect(cr, 3.5, 3.5, 17, 17, 3.5)
    fill(cr, shade(3, 21, hexc("c9d2dd")), preserve=True)
    outline(cr)
    circle(cr, 12, 12, 5.5)
    fill(cr, shade(6, 18, GREEN), preserve=True)
    outline(cr, 1.1)


def _k_visual(cr):
    circle(cr, 12, 11, 10)
    fill(cr, rgrad(12, 11, 4, 10, [(0, hexc("ff6a5c", 0.45)), (1, hexc("ff6a5c", 0.0))]))
    circle(cr, 12, 11, 6.5)
    fill(cr, rgrad(10.5, 9, 0.5, 7, [(0, hexc("ffd0c8")), (1, hexc("e0483e"))]), preserve=True)
    outline(cr, 1.2)
    cr.rectangle(8.5, 17, 7, 3)
    fill(cr, hexc("8d98a7"), preserve=True)
    outline(cr, 1.0)
    cr.move_to(10, 20)
    cr.line_to(10, 23)
    cr.move_to(14, 20)
    cr.line_to(14, 23)
    stroke(cr, LINE, 1.2)


def _k_and(cr):
    gate_body(cr, "and")


def _k_adder(cr):
    chip(cr, 5, 4, 14, 16, body=hexc("2f9e8f"), legs=3)
    cr.move_to(8, 12)
    cr.line_to(16, 12)
    cr.move_to(12, 8)
    cr.line_to(12, 16)
    stroke(cr, WHITE, 2.2)


def _k_flipflop(cr):
    rrect(cr, 4.5, 3.5, 15, 17, 1.8)
    fill(cr, shade(3, 21, hexc("cfe0f7")), preserve=True)
    outline(cr, 1.3)
    poly(cr, [(4.5, 14), (8.5, 16.5), (4.5, 19)], close=False)
    stroke(cr, LINE, 1.1)
    text(cr, "Q", 13.5, 12.5, 8.5, LINE, bold=True, anchor="c")
    for y in (7.5, 16.5):
        cr.move_to(19.5, y)
        cr.line_to(23.5, y)
        cr.move_to(0.5, y - (0 if y < 10 else 0))
        cr.line_to(4.5, y)
    stroke(cr, LINE, 1.5)


def _k_counter(cr):
    rrect(cr, 1.5, 5.5, 21, 13, 2)
    fill(cr, shade(5, 19, INK2), preserve=True)
    outline(cr)
    text(cr, "123", 12, 16, 9.5, hexc("6fe0a0"), bold=True, anchor="c")


def _k_unsorted(cr):
    chip(cr, 5, 4, 14, 16, body=SLATE)
    text(cr, "?", 12, 16.5, 11, WHITE, bold=True, anchor="c")


def _k_external(cr):
    chip(cr, 5, 6, 14, 15, body=VIOLET)
    cr.move_to(12, 1)
    cr.line_to(12, 11)
    stroke(cr, LINE, 4.2)
    cr.move_to(12, 1.5)
    cr.line_to(12, 10.5)
    stroke(cr, GOLD, 2.2)
    poly(cr, [(7.5, 9), (16.5, 9), (12, 14.5)])
    fill(cr, GOLD, preserve=True)
    outline(cr, 1.0)


def _k_or(cr):
    gate_body(cr, "or")


def _k_inverter(cr):
    gate_body(cr, "buf", bubble=True, x0=3.5)


def _k_xor(cr):
    gate_body(cr, "xor", x0=5.5)


def _k_decoder(cr):
    poly(cr, [(6.5, 6.5), (17.5, 2.5), (17.5, 21.5), (6.5, 17.5)])
    fill(cr, shade(2, 22, hexc("f6d58c")), preserve=True)
    outline(cr, 1.3)
    cr.move_to(1, 12)
    cr.line_to(6.5, 12)
    for y in (6, 10, 14, 18):
        cr.move_to(17.5, y)
        cr.line_to(23, y)
    stroke(cr, LINE, 1.4)


def _k_nand(cr):
    gate_body(cr, "and", bubble=True, x0=3.0)


def _k_nor(cr):
    gate_body(cr, "or", bubble=True, x0=2.5)


def _k_delay(cr):
    cr.rectangle(5, 2.5, 14, 2)
    cr.rectangle(5, 19.5, 14, 2)
    fill(cr, shade(2, 22, hexc("8a6b3d")), preserve=True)
    outline(cr, 1.0)
    poly(cr, [(7, 4.5), (17, 4.5), (12.8, 12), (17, 19.5), (7, 19.5), (11.2, 12)])
    fill(cr, hexc("e3eef9"), preserve=True)
    outline(cr, 1.2)
    poly(cr, [(9.5, 19), (14.5, 19), (12, 15.5)])
    fill(cr, AMBER)
    poly(cr, [(9.3, 7.5), (14.7, 7.5), (12, 10.5)])
    fill(cr, AMBER)


def _k_lua(cr):
    page(cr, 4.5, 2.5, 14, 19)
    for i, ln in enumerate((6, 4, 7, 5)):
        cr.rectangle(7 + (2.5 if i in (1, 2) else 0), 8 + i * 3, ln, 1.6)
        fill(cr, VIOLET)


def _k_xnor(cr):
    gate_body(cr, "xor", bubble=True, x0=4.5)


def _k_audio(cr):
    speaker_glyph(cr)


def _k_io(cr):
    # a plug with signal waves: wireless and serial-port devices
    rrect(cr, 6.5, 11.5, 11, 9, 1.5)
    fill(cr, shade(11, 21, SLATE), preserve=True)
    outline(cr)
    for x in (9.5, 12, 14.5):
        circle(cr, x, 16, 0.9)
        fill(cr, WHITE)
    for i, r in enumerate((3.5, 7)):
        cr.new_sub_path()
        cr.arc(12, 10, r, math.radians(215), math.radians(325))
        stroke(cr, TEAL, 1.9)


KATS = [_k_all, _k_emitter, _k_visual, _k_and, _k_adder, _k_flipflop, _k_counter, _k_unsorted,
        _k_external, _k_or, _k_inverter, _k_xor, _k_decoder, _k_nand, _k_nor, _k_delay, _k_lua,
        _k_xnor, _k_audio, _k_io]


def kats():
    return strip([bleed(icon_cell(fn)) for fn in KATS])


def build():
    save(toolbar(), "toolbar.png", do_bleed=False)
    save(kats(), "kats.png", do_bleed=False)
