"""Shared drawing helpers for quorvex's generated artwork.

Every picture is drawn with pycairo (vector shapes, anti-aliased) and written
as straight-alpha RGBA PNG with Pillow. The helpers here keep the palette, the
shape vocabulary and the file handling in one place so that all pictures speak
the same visual language.
"""
import math
import os

import cairo
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
RES = os.path.join(ROOT, "res")

FONT = "DejaVu Sans"
FONT_COND = "DejaVu Sans Condensed"


def hexc(h, a=1.0):
    h = h.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, a)


# The product palette: a deep slate ink, one calm blue accent with a teal
# partner, and the three signal colours for notices and status glyphs.
INK = hexc("1d232c")
INK2 = hexc("2a323e")
INK3 = hexc("3a4453")
SLATE = hexc("5b6675")
MIST = hexc("c9d1dc")
PAPER = hexc("f4f6f9")
WHITE = (1, 1, 1, 1)
BLUE = hexc("2f7be6")
BLUE_D = hexc("1f5fbf")
BLUE_L = hexc("7fb2ff")
TEAL = hexc("17b3a3")
TEAL_L = hexc("6fe0d2")
GREEN = hexc("2fae5b")
RED = hexc("e0483e")
RED_D = hexc("b8322a")
AMBER = hexc("f2a516")
VIOLET = hexc("8a63d2")
GOLD = hexc("e8b931")


def with_alpha(c, a):
    return (c[0], c[1], c[2], a)


def mix(c1, c2, t):
    return tuple(c1[i] * (1 - t) + c2[i] * t for i in range(4))


class Canvas:
    """A cairo ARGB surface with a context; convert with .image()."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
        self.cr = cairo.Context(self.surface)
        self.cr.set_line_join(cairo.LINE_JOIN_ROUND)
        self.cr.set_line_cap(cairo.LINE_CAP_ROUND)

    def image(self):
        self.surface.flush()
        return Image.frombuffer("RGBA", (self.w, self.h), bytes(self.surface.get_data()),
                                "raw", "BGRa", self.surface.get_stride(), 1).copy()


def cell(w, h, fn, *args, **kw):
    """Draws one cell with fn(cr, w, h, ...) and returns it as an image."""
    c = Canvas(w, h)
    fn(c.cr, w, h, *args, **kw)
    return c.image()


def strip(cells, columns=None):
    """Joins equally sized cells left to right, then top to bottom."""
    if not cells:
        raise ValueError("empty strip")
    cw, ch = cells[0].size
    columns = columns or len(cells)
    rows = (len(cells) + columns - 1) // columns
    out = Image.new("RGBA", (cw * columns, ch * rows), (0, 0, 0, 0))
    for i, im in enumerate(cells):
        assert im.size == (cw, ch), "cell sizes differ"
        out.paste(im, ((i % columns) * cw, (i // columns) * ch))
    return out


def bleed(im, passes=4, rgb_if_empty=(255, 255, 255)):
    """Gives fully transparent pixels the colour of their visible neighbours,
    so filtered (bilinear, mip-mapped) drawing shows no dark fringes."""
    import numpy as np
    a = np.asarray(im.convert("RGBA"), dtype=np.float64).copy()
    known = a[:, :, 3] > 0
    if not known.any():
        out = np.zeros(a.shape, dtype=np.uint8)
        out[:, :, :3] = rgb_if_empty
        return Image.fromarray(out, "RGBA")
    avg = a[known][:, :3].mean(axis=0)
    h, w = known.shape
    for _ in range(passes):
        if known.all():
            break
        acc = np.zeros((h, w, 3))
        cnt = np.zeros((h, w))
        pad_rgb = np.pad(a[:, :, :3] * known[:, :, None], ((1, 1), (1, 1), (0, 0)))
        pad_k = np.pad(known.astype(np.float64), 1)
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                acc += pad_rgb[1 + dy:1 + dy + h, 1 + dx:1 + dx + w]
                cnt += pad_k[1 + dy:1 + dy + h, 1 + dx:1 + dx + w]
        new = (~known) & (cnt > 0)
        a[new, :3] = acc[new] / cnt[new][:, None]
        known = known | new
    a[~known, :3] = avg
    out = np.clip(np.rint(a), 0, 255).astype(np.uint8)
    return Image.fromarray(out, "RGBA")


WRITTEN = []


def save(im, name, do_bleed=True):
    """Writes res/<name>; do_bleed False keeps transparent pixels as they are."""
    path = os.path.join(RES, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if do_bleed:
        im = bleed(im)
    im.save(path, "PNG", optimize=True)
    WRITTEN.append(path)
    return im


# ---------------------------------------------------------------- shapes ---

def rrect(cr, x, y, w, h, r):
    r = max(0.0, min(r, w / 2.0, h / 2.0))
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def rrect_top(cr, x, y, w, h, r):
    """Rounded top corners, square bottom."""
    cr.new_sub_path()
    cr.move_to(x, y + h)
    cr.line_to(x, y + r)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.line_to(x + w, y + h)
    cr.close_path()


def circle(cr, x, y, r):
    cr.new_sub_path()
    cr.arc(x, y, r, 0, 2 * math.pi)
    cr.close_path()


def vgrad(y0, y1, stops):
    g = cairo.LinearGradient(0, y0, 0, y1)
    for t, c in stops:
        g.add_color_stop_rgba(t, *c)
    return g


def hgrad(x0, x1, stops):
    g = cairo.LinearGradient(x0, 0, x1, 0)
    for t, c in stops:
        g.add_color_stop_rgba(t, *c)
    return g


def rgrad(x, y, r0, r1, stops, fx=None, fy=None):
    g = cairo.RadialGradient(x if fx is None else fx, y if fy is None else fy, r0, x, y, r1)
    for t, c in stops:
        g.add_color_stop_rgba(t, *c)
    return g


def fill(cr, src, preserve=False):
    if isinstance(src, tuple):
        cr.set_source_rgba(*src)
    else:
        cr.set_source(src)
    if preserve:
        cr.fill_preserve()
    else:
        cr.fill()


def stroke(cr, src, width, preserve=False):
    if isinstance(src, tuple):
        cr.set_source_rgba(*src)
    else:
        cr.set_source(src)
    cr.set_line_width(width)
    if preserve:
        cr.stroke_preserve()
    else:
        cr.stroke()


def poly(cr, pts, close=True):
    cr.new_sub_path()
    cr.move_to(*pts[0])
    for p in pts[1:]:
        cr.line_to(*p)
    if close:
        cr.close_path()


def text(cr, s, x, y, size, color, face=FONT, bold=False, anchor="l", italic=False):
    """Draws s with its baseline at y; anchor l / c / r for x."""
    cr.select_font_face(face, cairo.FONT_SLANT_ITALIC if italic else cairo.FONT_SLANT_NORMAL,
                        cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    ext = cr.text_extents(s)
    if anchor == "c":
        x -= ext.x_advance / 2.0
    elif anchor == "r":
        x -= ext.x_advance
    cr.move_to(x, y)
    cr.set_source_rgba(*color)
    cr.show_text(s)
    return ext


def text_extents(cr, s, size, face=FONT, bold=False):
    cr.select_font_face(face, cairo.FONT_SLANT_NORMAL,
                        cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    cr.set_font_size(size)
    return cr.text_extents(s)


def soft_shadow(im, radius=3, offset=(0, 1), opacity=0.35):
    """A blurred dark copy of im's alpha placed under im."""
    from PIL import ImageFilter
    a = im.split()[3].filter(ImageFilter.GaussianBlur(radius))
    a = a.point(lambda v: int(v * opacity))
    sh = Image.new("RGBA", im.size, (0, 0, 0, 0))
    sh.putalpha(a)
    base = Image.new("RGBA", im.size, (0, 0, 0, 0))
    base.paste(sh, offset, sh)
    return Image.alpha_composite(base, im)
