"""A small RGBA canvas for the app's own pictures, using only the Python standard library.

Shapes are filled by their signed distance (negative inside, in pixels), which gives smooth
edges without supersampling. A fill is a colour (r, g, b[, a]) with components 0..1, or a
function of (x, y) returning one, for gradients. Pictures are written as PNG.

Text is drawn with the game's own font (WenQuanYi Micro Hei, Debian's fonts-wqy-microhei)
through SDL2_ttf, the library the game draws its text with, reached by ctypes; only the
pictures with words need them.

    from canvas import Canvas, rgb, mix
    c = Canvas(96, 96)
    c.circle(48, 48, 40, rgb("#ffcc33"))
    c.ring(48, 48, 40, 4, rgb("#8a5a00"))
    c.save("resources/images/example.png")
"""
import ctypes
import math
import os
import struct
import zlib

FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def rgb(hex_text, alpha=1.0):
    h = hex_text.lstrip("#")
    return (int(h[0:2], 16) / 255, int(h[2:4], 16) / 255, int(h[4:6], 16) / 255, alpha)


def mix(a, b, t):
    a = tuple(a) + (1.0,) * (4 - len(a))
    b = tuple(b) + (1.0,) * (4 - len(b))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))


def linear(x0, y0, c0, x1, y1, c1):
    """A linear gradient from (x0, y0) in c0 to (x1, y1) in c1."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1.0

    def fill(x, y):
        t = ((x - x0) * dx + (y - y0) * dy) / length2
        return mix(c0, c1, min(1.0, max(0.0, t)))

    return fill


def radial(cx, cy, radius, c0, c1):
    """A radial gradient: c0 at the centre, c1 at `radius` and beyond."""

    def fill(x, y):
        return mix(c0, c1, min(1.0, math.hypot(x - cx, y - cy) / (radius or 1.0)))

    return fill


def rounded_rect_sdf(x, y, w, h, radius):
    """Signed distance to a rounded rectangle: negative inside, in pixels."""
    cx, cy, hx, hy = x + w / 2, y + h / 2, w / 2, h / 2
    radius = min(radius, hx, hy)

    def sdf(px, py):
        qx = abs(px - cx) - (hx - radius)
        qy = abs(py - cy) - (hy - radius)
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius

    return sdf


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width, self.height = width, height
        bg = tuple(background) + (1.0,) * (4 - len(background))
        self.px = [list(bg) for _ in range(width * height)]

    # ------------------------------------------------------------------ compositing
    def _blend(self, x, y, colour, coverage):
        if coverage <= 0:
            return
        r, g, b = colour[0], colour[1], colour[2]
        a = (colour[3] if len(colour) > 3 else 1.0) * min(1.0, coverage)
        p = self.px[y * self.width + x]
        out_a = a + p[3] * (1 - a)
        if out_a <= 0:
            return
        for i, v in enumerate((r, g, b)):
            p[i] = (v * a + p[i] * p[3] * (1 - a)) / out_a
        p[3] = out_a

    def shape(self, sdf, fill, bounds=None, feather=1.0):
        """Fills where sdf(x, y) < 0, with an edge `feather` pixels wide."""
        x0, y0, x1, y1 = bounds or (0, 0, self.width, self.height)
        x0, y0 = max(0, int(math.floor(x0)) - 1), max(0, int(math.floor(y0)) - 1)
        x1, y1 = min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1)
        solid = not callable(fill)
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = sdf(x + 0.5, y + 0.5)
                cov = 0.5 - d / feather
                if cov <= 0:
                    continue
                self._blend(x, y, fill if solid else fill(x + 0.5, y + 0.5), cov)

    # ------------------------------------------------------------------ shapes
    def circle(self, cx, cy, r, fill):
        self.shape(lambda x, y: math.hypot(x - cx, y - cy) - r, fill, (cx - r, cy - r, cx + r, cy + r))

    def ring(self, cx, cy, r, width, fill):
        """A ring centred on radius r, `width` pixels thick."""
        half = width / 2
        self.shape(lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half, fill,
                   (cx - r - half, cy - r - half, cx + r + half, cy + r + half))

    def rounded_rect(self, x, y, w, h, radius, fill):
        self.shape(rounded_rect_sdf(x, y, w, h, radius), fill, (x, y, x + w, y + h))

    def rounded_rect_outline(self, x, y, w, h, radius, width, fill):
        """The band `width` pixels wide just inside the rounded rectangle's edge."""
        edge = rounded_rect_sdf(x, y, w, h, radius)

        def sdf(px, py):
            return abs(edge(px, py) + width / 2) - width / 2

        self.shape(sdf, fill, (x, y, x + w, y + h))

    def line(self, x0, y0, x1, y1, width, fill):
        """A segment with round caps."""
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9
        half = width / 2

        def sdf(px, py):
            t = min(1.0, max(0.0, ((px - x0) * dx + (py - y0) * dy) / length2))
            return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy)) - half

        self.shape(sdf, fill, (min(x0, x1) - half, min(y0, y1) - half, max(x0, x1) + half, max(y0, y1) + half))

    def polygon(self, points, fill):
        """A closed polygon (any winding, even-odd rule)."""
        n = len(points)

        def sdf(px, py):
            d = float("inf")
            inside = False
            for i in range(n):
                ax, ay = points[i]
                bx, by = points[(i + 1) % n]
                ex, ey = bx - ax, by - ay
                l2 = ex * ex + ey * ey or 1e-9
                t = min(1.0, max(0.0, ((px - ax) * ex + (py - ay) * ey) / l2))
                d = min(d, math.hypot(px - (ax + t * ex), py - (ay + t * ey)))
                if (ay > py) != (by > py) and px < ax + (py - ay) * ex / (ey or 1e-9):
                    inside = not inside
            return -d if inside else d

        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.shape(sdf, fill, (min(xs), min(ys), max(xs), max(ys)))

    def star(self, cx, cy, outer, inner, spikes, fill, rotation=-math.pi / 2):
        pts = []
        for i in range(spikes * 2):
            r = outer if i % 2 == 0 else inner
            a = rotation + i * math.pi / spikes
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.polygon(pts, fill)

    # ------------------------------------------------------------------ text
    def text_size(self, text, size, bold=False):
        """The (width, height) in pixels of one line of text at `size` pixels."""
        return _Font.get(size, bold).size(text)

    def text(self, x, y, text, size, fill, anchor="center", bold=False, outline=0, outline_fill=(0, 0, 0, 0.6)):
        """One line of text at `size` pixels. (x, y) is the anchor point of its box: "center", or
        "left"/"right" (vertically centred). An outline `outline` pixels wide is drawn beneath it,
        which keeps light text readable over a busy picture."""
        font = _Font.get(size, bold)
        w, h = font.size(text)
        left = x - w / 2 if anchor == "center" else x if anchor == "left" else x - w
        top = y - h / 2
        if outline > 0:
            mask, mw, mh = _Font.get(size, bold, outline).coverage(text)
            self._paint_mask(mask, mw, mh, int(round(left)) - outline, int(round(top)) - outline, outline_fill)
        mask, mw, mh = font.coverage(text)
        self._paint_mask(mask, mw, mh, int(round(left)), int(round(top)), fill)
        return left, top, w, h

    def _paint_mask(self, mask, mw, mh, ox, oy, fill):
        solid = not callable(fill)
        for my in range(mh):
            y = oy + my
            if y < 0 or y >= self.height:
                continue
            for mx in range(mw):
                cov = mask[my * mw + mx]
                x = ox + mx
                if cov and 0 <= x < self.width:
                    self._blend(x, y, fill if solid else fill(x + 0.5, y + 0.5), cov / 255)

    # ------------------------------------------------------------------ output
    def png(self):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for p in self.px[y * self.width:(y + 1) * self.width]:
                raw.extend(int(round(min(1.0, max(0.0, v)) * 255)) for v in p)
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))

    def save(self, path):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(self.png())
        os.replace(tmp, path)


IMAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "images")


def image_path(name):
    """Where the app finds the picture named `name` (without extension)."""
    return os.path.join(IMAGES, name + ".png")


def save_2x(canvas, name):
    """Writes a picture drawn at twice its size in points where the app finds `name`@2x."""
    canvas.save(image_path(name + "@2x"))


class _SdlSurface(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_uint32), ("format", ctypes.c_void_p), ("w", ctypes.c_int), ("h", ctypes.c_int),
                ("pitch", ctypes.c_int), ("pixels", ctypes.c_void_p)]


class _SdlPixelFormat(ctypes.Structure):
    _fields_ = [("format", ctypes.c_uint32), ("palette", ctypes.c_void_p), ("bits", ctypes.c_uint8),
                ("bytes", ctypes.c_uint8), ("padding", ctypes.c_uint8 * 2), ("rmask", ctypes.c_uint32),
                ("gmask", ctypes.c_uint32), ("bmask", ctypes.c_uint32), ("amask", ctypes.c_uint32)]


class _SdlColor(ctypes.Structure):
    _fields_ = [("r", ctypes.c_uint8), ("g", ctypes.c_uint8), ("b", ctypes.c_uint8), ("a", ctypes.c_uint8)]


class _Font:
    """One opened face of the font at one pixel size, style and outline."""
    _lib = None
    _sdl = None
    _open = {}

    @classmethod
    def _load(cls):
        if cls._lib:
            return
        if not os.path.exists(FONT):
            raise SystemExit("the font %s is missing: apt-get install fonts-wqy-microhei" % FONT)
        try:
            lib = ctypes.CDLL("libSDL2_ttf-2.0.so.0")
            sdl = ctypes.CDLL("libSDL2-2.0.so.0")
        except OSError:
            raise SystemExit("SDL2_ttf is missing: apt-get install libsdl2-ttf-2.0-0")
        lib.TTF_Init.restype = ctypes.c_int
        lib.TTF_OpenFontIndex.restype = ctypes.c_void_p
        lib.TTF_OpenFontIndex.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_long]
        lib.TTF_SetFontStyle.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.TTF_SetFontOutline.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.TTF_SizeUTF8.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_int)]
        lib.TTF_RenderUTF8_Blended.restype = ctypes.POINTER(_SdlSurface)
        lib.TTF_RenderUTF8_Blended.argtypes = [ctypes.c_void_p, ctypes.c_char_p, _SdlColor]
        sdl.SDL_FreeSurface.argtypes = [ctypes.POINTER(_SdlSurface)]
        if lib.TTF_Init() != 0:
            raise SystemExit("SDL2_ttf could not start")
        cls._lib, cls._sdl = lib, sdl

    @classmethod
    def get(cls, size, bold=False, outline=0):
        key = (int(round(size)), bool(bold), int(outline))
        if key not in cls._open:
            cls._load()
            handle = cls._lib.TTF_OpenFontIndex(FONT.encode(), key[0], 0)
            if not handle:
                raise SystemExit("cannot open the font " + FONT)
            if bold:
                cls._lib.TTF_SetFontStyle(handle, 1)  # TTF_STYLE_BOLD
            if outline:
                cls._lib.TTF_SetFontOutline(handle, key[2])
            font = cls()
            font.handle = handle
            cls._open[key] = font
        return cls._open[key]

    def size(self, text):
        w, h = ctypes.c_int(), ctypes.c_int()
        self._lib.TTF_SizeUTF8(self.handle, text.encode("utf-8"), ctypes.byref(w), ctypes.byref(h))
        return w.value, h.value

    def coverage(self, text):
        """The text's coverage, 0..255 a pixel, row by row, with its width and height."""
        surface = self._lib.TTF_RenderUTF8_Blended(self.handle, text.encode("utf-8"), _SdlColor(255, 255, 255, 255))
        if not surface:
            raise SystemExit("cannot draw the text %r" % text)
        try:
            s = surface.contents
            fmt = ctypes.cast(s.format, ctypes.POINTER(_SdlPixelFormat)).contents
            shift = (fmt.amask & -fmt.amask).bit_length() - 1
            rows = ctypes.string_at(s.pixels, s.pitch * s.h)
            mask = bytearray(s.w * s.h)
            for y in range(s.h):
                row = struct.unpack_from("<%dI" % s.w, rows, y * s.pitch)
                for x, v in enumerate(row):
                    mask[y * s.w + x] = (v & fmt.amask) >> shift
            return mask, s.w, s.h
        finally:
            self._sdl.SDL_FreeSurface(surface)
