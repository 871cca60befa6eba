"""Interface pictures: view border, edit-mode badges, tabs, toolbar frames,
hint box, small status glyphs and the built-in widget skin of the script
editor."""
import math

from PIL import Image

from qvart import (Canvas, cell, strip, save, rrect, rrect_top, circle, poly, fill, stroke, vgrad,
                   hgrad, rgrad, hexc, with_alpha, mix, text, INK, INK2, INK3, SLATE, MIST, PAPER,
                   WHITE, BLUE, BLUE_D, BLUE_L, TEAL, GREEN, RED, RED_D, AMBER, VIOLET, FONT)

G = lambda v, a=1.0: (v, v, v, a)


# --------------------------------------------------------- view border ---

def screenborder():
    """Soft inner shadow of a view, drawn black; 3 x 3 cells of 8 x 8."""
    im = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
    px = im.load()

    def ramp(d):  # d = distance from the outer edge in pixels (pixel centre)
        t = max(0.0, 1.0 - d / 8.0)
        return 0.42 * t * t

    for y in range(24):
        for x in range(24):
            dx = min(x + 0.5, 24 - x - 0.5)
            dy = min(y + 0.5, 24 - y - 0.5)
            # edges only shade across; corners combine both directions
            ax = ramp(dx) if (x < 8 or x >= 16) else 0.0
            ay = ramp(dy) if (y < 8 or y >= 16) else 0.0
            a = 1 - (1 - ax) * (1 - ay)
            px[x, y] = (0, 0, 0, int(round(a * 255)))
    return im


# ---------------------------------------------------- edit-mode badges ---

def mode():
    """Eight badges, drawn black and centred on the pointer: each sits in the
    lower-right quarter of its 20 x 20 cell, clear of the pointer's tip."""
    def draw(cr, w, h, k):
        ink = G(0.1)
        cr.translate(11, 11)  # glyph box 11..20
        if k == 0:    # device: a small body with legs
            cr.rectangle(2, 1.5, 5, 6)
            fill(cr, ink)
            for y in (2.5, 4.5, 6.5):
                cr.rectangle(0, y - 0.5, 9, 1)
                fill(cr, ink)
        elif k == 1:  # wire: a bent stroke with a joint
            cr.move_to(0.5, 8)
            cr.line_to(4.5, 8)
            cr.line_to(4.5, 1.5)
            cr.line_to(8.5, 1.5)
            stroke(cr, ink, 1.6)
            circle(cr, 4.5, 8, 1.6)
            fill(cr, ink)
        elif k == 2:  # move: four arrows
            cr.move_to(4.5, 0.5)
            cr.line_to(4.5, 8.5)
            cr.move_to(0.5, 4.5)
            cr.line_to(8.5, 4.5)
            stroke(cr, ink, 1.3)
            for ang in range(4):
                cr.save()
                cr.translate(4.5, 4.5)
                cr.rotate(ang * math.pi / 2)
                poly(cr, [(4.8, 0), (2.4, -2.4), (2.4, 2.4)])
                fill(cr, ink)
                cr.restore()
        elif k == 3:  # caption: a letter T
            cr.rectangle(0.5, 0.5, 8, 2)
            cr.rectangle(3.5, 0.5, 2, 8.5)
            fill(cr, ink)
        elif k == 4:  # invert: the inversion bubble
            circle(cr, 4.5, 4.5, 3.2)
            stroke(cr, ink, 1.7)
        elif k == 5:  # remove: a cross
            cr.move_to(1, 1)
            cr.line_to(8, 8)
            cr.move_to(8, 1)
            cr.line_to(1, 8)
            stroke(cr, ink, 2.0)
        elif k == 6:  # IC: an outlined chip with its notch
            cr.rectangle(1.5, 0.8, 6, 7.6)
            stroke(cr, ink, 1.4)
            for y in (2.5, 4.5, 6.5):
                cr.rectangle(-0.3, y - 0.5, 1.2, 1)
                cr.rectangle(8.1, y - 0.5, 1.2, 1)
            fill(cr, ink)
            circle(cr, 4.5, 0.8, 1.1)
            fill(cr, ink)
        elif k == 7:  # diode
            poly(cr, [(0.5, 0.8), (0.5, 8.2), (6.2, 4.5)])
            fill(cr, ink)
            cr.rectangle(6.5, 0.5, 1.8, 8)
            fill(cr, ink)
    return strip([cell(20, 20, draw, k) for k in range(8)])


# ------------------------------------------------------------------ tabs ---

def tabber():
    def draw(cr, w, h):
        cr.rectangle(0, 0, w, h)
        fill(cr, vgrad(0, h, [(0, G(0.80)), (1, G(0.72))]))
        cr.rectangle(0, h - 1, w, 1)
        fill(cr, G(0.56))
        cr.rectangle(0, 0, w, 1)
        fill(cr, G(0.9))
    return cell(8, 21, draw)


def tab(kind):
    """kind 0 normal, 1 current, 2 hovered; 3 x 3 cells of 7 x 7."""
    def draw(cr, w, h):
        top, bot = {0: (G(0.90), G(0.82)), 1: (G(1.0), G(0.97)), 2: (G(0.97), G(0.90))}[kind]
        rrect_top(cr, 0.5, 1.5 if kind != 1 else 0.5, 20, 20.5, 5)
        fill(cr, vgrad(0, 21, [(0, top), (1, bot)]), preserve=True)
        stroke(cr, G(0.5 if kind == 1 else 0.58), 1)
        if kind == 1:
            cr.rectangle(1, 20, 19, 1)
            fill(cr, G(0.97))
            # the current tab carries a small accent line along its top
            cr.save()
            rrect_top(cr, 0.5, 0.5, 20, 20.5, 5)
            cr.clip()
            cr.rectangle(0, 0, 21, 2)
            fill(cr, G(0.45))
            cr.restore()
        else:
            cr.rectangle(0, 20, 21, 1)
            fill(cr, G(0.56))
            cr.move_to(5, 2.5)
            cr.line_to(16, 2.5)
            stroke(cr, G(1, 0.7), 1)
    return cell(21, 21, draw)


def tabclose():
    def draw(cr, w, h, st):
        if st == 0:
            col, width = hexc("6b7583"), 1.4
        else:
            circle(cr, 5, 5, 5)
            fill(cr, hexc("e0483e") if st == 1 else hexc("a8281f"))
            col, width = WHITE, 1.4
        cr.move_to(3, 3)
        cr.line_to(7, 7)
        cr.move_to(7, 3)
        cr.line_to(3, 7)
        stroke(cr, col, width)
    return strip([cell(10, 10, draw, s) for s in range(3)])


# --------------------------------------------------------------- toolbar ---

def tb():
    def draw(cr, w, h):
        cr.rectangle(0, 0, w, h)
        fill(cr, vgrad(0, h, [(0, G(0.99)), (0.55, G(0.95)), (1, G(0.89))]))
        cr.rectangle(0, h - 1, w, 1)
        fill(cr, G(0.62))
        cr.rectangle(0, h - 2, w, 1)
        fill(cr, G(1, 0.5))
    return cell(8, 36, draw)


def _item_bg(cr, x, y, w, h, st):
    if st == 0:
        return
    if st == 1:
        rrect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 5)
        fill(cr, vgrad(y, y + h, [(0, hexc("ffffff", 0.95)), (1, hexc("e8f0fc", 0.95))]), preserve=True)
        stroke(cr, hexc("7fa9e6"), 1)
    elif st == 2:
        rrect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 5)
        fill(cr, vgrad(y, y + h, [(0, hexc("bcd3f4")), (1, hexc("d6e5fa"))]), preserve=True)
        stroke(cr, hexc("4f86d6"), 1)
        rrect(cr, x + 1.5, y + 1.5, w - 3, 3, 1.5)
        fill(cr, hexc("1f5fbf", 0.12))
    else:
        rrect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 5)
        fill(cr, vgrad(y, y + h, [(0, hexc("d3e3fb")), (1, hexc("e6effd"))]), preserve=True)
        stroke(cr, hexc("2f7be6"), 1.2)


def item():
    """0 plain, 1 hover, 2 pressed/selected, 3 selected+hover, 4 separator,
    5..8 drop-down arrow in states 0..3 (art within the left 14 pixels)."""
    def draw(cr, w, h, k):
        if k <= 3:
            _item_bg(cr, 0, 0, 28, 28, k)
        elif k == 4:
            cr.rectangle(4, 5, 1, 18)
            fill(cr, vgrad(5, 23, [(0, G(0, 0)), (0.5, G(0, 0.3)), (1, G(0, 0))]))
            cr.rectangle(5, 5, 1, 18)
            fill(cr, vgrad(5, 23, [(0, G(1, 0)), (0.5, G(1, 0.9)), (1, G(1, 0))]))
        else:
            st = k - 5
            _item_bg(cr, 0, 0, 14, 28, st)
            poly(cr, [(3.5, 12.5), (10.5, 12.5), (7, 16.5)])
            fill(cr, hexc("1f5fbf") if st else hexc("4a5563"))
    return strip([cell(28, 28, draw, k) for k in range(9)])


# ------------------------------------------------------------------ hint ---

def hint():
    def draw(cr, w, h):
        rrect(cr, 1, 2, 28, 27.5, 6)
        fill(cr, G(0, 0.12))
        rrect(cr, 0.5, 0.5, 28.5, 28, 6)
        fill(cr, vgrad(0, 29, [(0, G(1)), (1, G(0.95))]), preserve=True)
        stroke(cr, G(0.55), 1)
    return cell(30, 30, draw)


# --------------------------------------------------------- small glyphs ---

def filetype():
    """0 circuit-board file, 1 Lua script file (16 x 16 each)."""
    def page(cr, accent):
        poly(cr, [(2.5, 0.5), (10, 0.5), (13.5, 4), (13.5, 15.5), (2.5, 15.5)])
        fill(cr, vgrad(0, 16, [(0, G(1)), (1, hexc("e9eef4"))]), preserve=True)
        stroke(cr, hexc("5b6675"), 1)
        poly(cr, [(10, 0.5), (10, 4), (13.5, 4)])
        fill(cr, hexc("c9d1dc"), preserve=True)
        stroke(cr, hexc("5b6675"), 1)

    def draw(cr, w, h, k):
        if k == 0:
            page(cr, BLUE)
            cr.move_to(4.5, 12)
            cr.line_to(7.5, 12)
            cr.line_to(7.5, 7.5)
            cr.line_to(11.5, 7.5)
            stroke(cr, hexc("2f7be6"), 1.3)
            circle(cr, 4.8, 12, 1.5)
            fill(cr, hexc("1f5fbf"))
            circle(cr, 11.2, 7.5, 1.5)
            fill(cr, hexc("17b3a3"))
        else:
            page(cr, VIOLET)
            for i, ln in enumerate((5, 3, 6)):
                cr.rectangle(4.5 + (2 if i == 1 else 0), 6 + i * 3, ln, 1.4)
                fill(cr, hexc("8a63d2"))
            circle(cr, 11.5, 12.5, 2.2)
            fill(cr, hexc("8a63d2"))
    return strip([cell(16, 16, draw, k) for k in range(2)])


def luaedit():
    """0 no error, 1 error, 2 help, 3 import, 4 reload, 5 spare (script)."""
    def disc(cr, col, dark):
        circle(cr, 10, 10.5, 8.5)
        fill(cr, G(0, 0.2))
        circle(cr, 10, 10, 8.5)
        fill(cr, vgrad(1.5, 18.5, [(0, col), (1, dark)]))

    def draw(cr, w, h, k):
        if k == 0:
            disc(cr, hexc("45c474"), hexc("23914c"))
            cr.move_to(5.8, 10.3)
            cr.line_to(8.8, 13.2)
            cr.line_to(14.3, 7)
            stroke(cr, WHITE, 2.1)
        elif k == 1:
            disc(cr, hexc("f0645a"), hexc("c13329"))
            cr.rectangle(9, 4.8, 2, 6.8)
            fill(cr, WHITE)
            circle(cr, 10, 14.6, 1.25)
            fill(cr, WHITE)
        elif k == 2:
            disc(cr, hexc("4f95f2"), hexc("1f5fbf"))
            text(cr, "?", 10, 15, 12.5, WHITE, bold=True, anchor="c")
        elif k == 3:
            rrect(cr, 3, 9, 14, 8.5, 2.5)
            fill(cr, hexc("8a63d2"))
            rrect(cr, 5, 11, 10, 4.5, 1.2)
            fill(cr, G(1, 0.35))
            cr.move_to(10, 1.5)
            cr.line_to(10, 10)
            stroke(cr, hexc("2f7be6"), 2.4)
            poly(cr, [(5.5, 7.5), (14.5, 7.5), (10, 12.5)])
            fill(cr, hexc("2f7be6"))
        elif k == 4:
            cr.new_sub_path()
            cr.arc(10, 10, 6, math.radians(-60), math.radians(230))
            stroke(cr, hexc("17b3a3"), 2.6)
            ang = math.radians(-60)
            x, y = 10 + 6 * math.cos(ang), 10 + 6 * math.sin(ang)
            poly(cr, [(x + 3.8, y - 2.6), (x - 2.4, y - 3.4), (x + 1.2, y + 2.8)])
            fill(cr, hexc("17b3a3"))
        else:
            rrect(cr, 3.5, 2.5, 13, 15, 2.5)
            fill(cr, G(1), preserve=True)
            stroke(cr, hexc("5b6675"), 1)
            for i in range(3):
                cr.rectangle(6, 6 + i * 3.5, 8 - 3 * (i % 2), 1.5)
                fill(cr, hexc("5b6675"))
    return strip([cell(20, 20, draw, k) for k in range(6)])


def menuicon():
    # The menu icon strip is registered but never shown: 56 empty 12 x 12 cells.
    return Image.new("RGBA", (672, 12), (255, 255, 255, 0))


# ------------------------------------------------------------ widget skin ---
# Script editor windows are dark slate with white labels; buttons, text
# areas and list boxes are light with black text.

WIN_BG = hexc("2b323c")
WIN_BAND_T = hexc("3d4756")
WIN_BAND_B = hexc("323a46")
WIN_EDGE = hexc("151a20")


def _window_band(part):
    """part 0 top band, 1 middle, 2 bottom band: 60 x 40, rows inactive/active."""
    c = Canvas(60, 40)
    cr = c.cr
    for act in (0, 1):
        cr.save()
        cr.translate(0, act * 20)
        cr.rectangle(0, 0, 60, 20)
        cr.clip()
        edge = hexc("2f7be6") if act else WIN_EDGE
        if part == 0:
            rrect(cr, 0.5, 0.5, 59, 40, 7)
            fill(cr, vgrad(0, 20, [(0, WIN_BAND_T), (1, WIN_BAND_B)]), preserve=True)
            stroke(cr, edge, 1)
            rrect(cr, 1.5, 1.5, 57, 40, 6)
            stroke(cr, G(1, 0.10), 1)
            if act:
                cr.save()
                rrect(cr, 0.5, 0.5, 59, 40, 7)
                cr.clip()
                cr.rectangle(0, 0, 60, 2.5)
                fill(cr, hexc("2f7be6"))
                cr.restore()
        elif part == 1:
            cr.rectangle(0, 0, 60, 20)
            fill(cr, WIN_BG)
            cr.rectangle(0, 0, 1, 20)
            cr.rectangle(59, 0, 1, 20)
            fill(cr, edge)
            cr.rectangle(1, 0, 1, 20)
            fill(cr, G(1, 0.06))
        else:
            rrect(cr, 0.5, -20, 59, 39.5, 7)
            fill(cr, WIN_BG, preserve=True)
            stroke(cr, edge, 1)
            cr.rectangle(2, 12, 56, 1)
            fill(cr, G(1, 0.05))
        cr.restore()
    return c.image()


def _nine(cr, x, y, drawfn):
    """Calls drawfn(cr) clipped to a 15 x 15 block at (x, y), translated."""
    cr.save()
    cr.translate(x, y)
    cr.rectangle(0, 0, 15, 15)
    cr.clip()
    drawfn(cr)
    cr.restore()


def _button_block(state, act):
    def d(cr):
        if state == "disable":
            rrect(cr, 0.5, 0.5, 14, 14, 3.5)
            fill(cr, hexc("b7bec8"), preserve=True)
            stroke(cr, hexc("8b95a2"), 1)
            return
        top, bot = hexc("ffffff"), hexc("dbe1e8")
        border = hexc("7d8998")
        if state == "over":
            top, bot, border = hexc("ffffff"), hexc("e4ecf7"), hexc("2f7be6")
        elif state == "clicked":
            top, bot, border = hexc("c6d0dc"), hexc("e6ebf1"), hexc("1f5fbf")
        if act and state == "normal":
            border = hexc("5b7fb0")
        rrect(cr, 0.5, 0.5, 14, 14, 3.5)
        fill(cr, vgrad(0.5, 14.5, [(0, top), (1, bot)]), preserve=True)
        stroke(cr, border, 1)
    return d


def button(state):
    c = Canvas(15, 30)
    for act in (0, 1):
        _nine(c.cr, 0, act * 15, _button_block(state, act))
    return c.image()


def group(disabled):
    def block(act):
        def d(cr):
            rrect(cr, 0.5, 0.5, 14, 14, 4)
            fill(cr, G(1, 0.04), preserve=True)
            stroke(cr, G(1, 0.16 if disabled else (0.3 if act else 0.22)), 1)
        return d
    c = Canvas(15, 30)
    for act in (0, 1):
        _nine(c.cr, 0, act * 15, block(act))
    return c.image()


def textarea(state):
    def block(act):
        def d(cr):
            bg = hexc("ffffff") if state != "disable" else hexc("e3e7ec")
            border = {"normal": hexc("7d8998"), "over": hexc("5b8fd9"), "clicked": hexc("2f7be6"),
                      "disable": hexc("a3acb8")}[state]
            rrect(cr, 0.5, 0.5, 14, 14, 3)
            fill(cr, bg, preserve=True)
            stroke(cr, border, 1.4 if state == "clicked" else 1)
            if state != "disable":
                cr.rectangle(2, 1.5, 11, 1)
                fill(cr, G(0, 0.07))
        return d
    c = Canvas(15, 30)
    for act in (0, 1):
        _nine(c.cr, 0, act * 15, block(act))
    return c.image()


def _state_cols(state):
    return {
        "normal": (hexc("ffffff"), hexc("dbe1e8"), hexc("7d8998"), hexc("4a5563")),
        "over": (hexc("ffffff"), hexc("e4ecf7"), hexc("2f7be6"), hexc("1f5fbf")),
        "clicked": (hexc("c6d0dc"), hexc("e6ebf1"), hexc("1f5fbf"), hexc("1f5fbf")),
        "disable": (hexc("c3c9d1"), hexc("c3c9d1"), hexc("9aa3af"), hexc("8b95a2")),
    }[state]


def sliderbuttons(state):
    """24 x 6 cells of 5 x 5: rows 0-2 inactive, 3-5 active; columns 0-11 the
    button frames of kind 0 left, 1 right, 2 up, 3 down, columns 12-23 their arrows."""
    top, bot, border, glyph = _state_cols(state)
    c = Canvas(120, 30)
    cr = c.cr
    for act in (0, 1):
        for kind in range(4):
            def frame(cr):
                rrect(cr, 0.5, 0.5, 14, 14, 3)
                fill(cr, vgrad(0.5, 14.5, [(0, top), (1, bot)]), preserve=True)
                stroke(cr, border, 1)

            def arrow(cr, kind=kind):
                cr.translate(7.5, 7.5)
                cr.rotate({0: math.pi, 1: 0, 2: -math.pi / 2, 3: math.pi / 2}[kind])
                poly(cr, [(2.6, 0), (-1.8, -3.6), (-1.8, 3.6)])
                fill(cr, glyph)
            _nine(cr, kind * 15, act * 15, frame)
            _nine(cr, 60 + kind * 15, act * 15, arrow)
    return c.image()


def slider(state):
    """12 x 12 cells of 5 x 5: block rows orientation*3 + active*6; columns
    0-2 thumb frame, 3-5 thumb grip, 6-8 track tile, 9-11 track frame."""
    top, bot, border, glyph = _state_cols(state)
    thumb_top = {"normal": hexc("aab4c1"), "over": hexc("7fa9e6"), "clicked": hexc("2f7be6"),
                 "disable": hexc("c3c9d1")}[state]
    thumb_bot = {"normal": hexc("8d98a7"), "over": hexc("5b8fd9"), "clicked": hexc("1f5fbf"),
                 "disable": hexc("b3bac4")}[state]
    c = Canvas(60, 60)
    cr = c.cr
    for act in (0, 1):
        for orient in (0, 1):
            y = (orient * 3 + act * 6) * 5

            def thumb(cr, orient=orient):
                g = vgrad(0, 15, [(0, thumb_top), (1, thumb_bot)]) if orient == 0 else \
                    hgrad(0, 15, [(0, thumb_top), (1, thumb_bot)])
                rrect(cr, 1.5, 1.5, 12, 12, 4)
                fill(cr, g)

            def grip(cr, orient=orient):
                for i in (-2.5, 0, 2.5):
                    if orient == 0:
                        cr.rectangle(7 + i, 4.5, 1, 6)
                    else:
                        cr.rectangle(4.5, 7 + i, 6, 1)
                    fill(cr, G(1, 0.75))

            def tile(cr):
                cr.rectangle(0, 0, 15, 15)
                fill(cr, hexc("e4e8ed") if state != "disable" else hexc("d5dae0"))

            def tframe(cr):
                cr.rectangle(0.5, 0.5, 14, 14)
                stroke(cr, hexc("b4bcc7"), 1)
            _nine(cr, 0, y, thumb)
            _nine(cr, 15, y, grip)
            _nine(cr, 30, y, tile)
            _nine(cr, 45, y, tframe)
    return c.image()


def textcursor():
    """0 top cap, 1 middle (stretched), 2 bottom cap; a dark I-beam caret."""
    ink = hexc("1b3f82")

    def draw(cr, w, h, part):
        if part == 1:
            cr.rectangle(2.75, 0, 1.5, 7)
            fill(cr, ink)
        else:
            y0, y1 = (3.5, 7) if part == 0 else (0, 3.5)
            cr.rectangle(2.75, y0, 1.5, y1 - y0)
            fill(cr, ink)
            cr.rectangle(1, 2.75, 5, 1.5)
            fill(cr, ink)
    return strip([cell(7, 7, draw, p) for p in range(3)], columns=1)


def build():
    save(screenborder(), "screenborder.png", do_bleed=False)
    save(mode(), "mode.png")
    save(tabber(), "tabber.png")
    save(tab(0), "tab.png")
    save(tab(1), "tabOn.png")
    save(tab(2), "tabHover.png")
    save(hint(), "hint.png")
    save(tb(), "tb.png")
    save(item(), "item.png")
    save(menuicon(), "menuicon.png", do_bleed=False)
    save(tabclose(), "tabclose.png")
    save(filetype(), "filetype.png")
    save(luaedit(), "luaedit.png")
    save(_window_band(0), "topwindow.png")
    save(_window_band(1), "areawindow.png")
    save(_window_band(2), "bottomwindow.png")
    for st, suffix in (("normal", ""), ("over", "over"), ("clicked", "clicked"), ("disable", "disable")):
        save(button(st), "button%s.png" % suffix)
        save(sliderbuttons(st), "sliderbuttons%s.png" % suffix)
        save(slider(st), "slider%s.png" % suffix)
        save(textarea(st), "textarea%s.png" % suffix)
    save(group(False), "group0.png")
    save(group(True), "group0disable.png")
    save(textcursor(), "textcursor.png")
