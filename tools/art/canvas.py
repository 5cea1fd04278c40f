"""A small RGBA canvas for the app's own pictures, using only the Python standard library.

Shapes are filled by their signed distance (negative inside, in pixels), which gives smooth
edges without supersampling. A fill is a colour (r, g, b[, a]) with components 0..1, or a
function of (x, y) returning one, for gradients. Pictures are written as PNG.

    from canvas import Canvas, rgb, mix
    c = Canvas(96, 96)
    c.circle(48, 48, 40, rgb("#ffcc33"))
    c.ring(48, 48, 40, 4, rgb("#8a5a00"))
    c.save("resources/images/example.png")
"""
import math
import os
import struct
import zlib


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
        cx, cy, hx, hy = x + w / 2, y + h / 2, w / 2, h / 2
        radius = min(radius, hx, hy)

        def sdf(px, py):
            qx = abs(px - cx) - (hx - radius)
            qy = abs(py - cy) - (hy - radius)
            return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius

        self.shape(sdf, fill, (x, y, x + w, y + h))

    def rounded_rect_outline(self, x, y, w, h, radius, width, fill):
        cx, cy, hx, hy = x + w / 2, y + h / 2, w / 2, h / 2
        radius = min(radius, hx, hy)

        def sdf(px, py):
            qx = abs(px - cx) - (hx - radius)
            qy = abs(py - cy) - (hy - radius)
            d = math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
            return abs(d + width / 2) - width / 2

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
