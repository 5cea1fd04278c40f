"""Pictures of the app shell (those shown at a fixed point size are drawn at 2x, name@2x.png): the logo, the menu's background and buttons, the guide pages,
the avatar placeholder and the program's icon. Run: python3 tools/art/app.py"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from canvas import Canvas, image_path, linear, mix, radial, rgb  # noqa: E402

GREEN = rgb("#5fd068")
DARK_GREEN = rgb("#2f8f46")
ORANGE = rgb("#ffb23e")
TEAL = rgb("#17343f")
WHITE = rgb("#ffffff")


def snake_spiral(c, cx, cy, scale, head_colour=GREEN, body_colour=DARK_GREEN, turns=1.7):
    """A snake coiled in a spiral, tail at the centre and head outside, seen from above."""
    points = []
    steps = 44
    for i in range(steps):
        t = i / (steps - 1)
        angle = t * turns * 2 * math.pi
        r = scale * (0.12 + 0.78 * t)
        points.append((cx + r * math.cos(angle), cy + r * math.sin(angle), 0.05 + 0.11 * t))
    for i, (x, y, w) in enumerate(points):
        shade = mix(body_colour, head_colour, 0.5 + 0.5 * math.sin(i * 0.9))
        c.circle(x, y, w * scale, shade)
        c.circle(x - w * scale * 0.3, y - w * scale * 0.3, w * scale * 0.35, mix(shade, WHITE, 0.25))
    hx, hy, hw = points[-1]
    c.circle(hx, hy, hw * scale * 1.25, head_colour)
    ang = turns * 2 * math.pi + math.pi / 2
    ex, ey = math.cos(ang), math.sin(ang)
    for side in (-1, 1):
        px = hx + ex * hw * scale * 0.45 + side * -ey * hw * scale * 0.5
        py = hy + ey * hw * scale * 0.45 + side * ex * hw * scale * 0.5
        c.circle(px, py, hw * scale * 0.38, WHITE)
        c.circle(px + ex * hw * scale * 0.12, py + ey * hw * scale * 0.12, hw * scale * 0.18, rgb("#1b1b1b"))


def logo(name, ring_colour):
    c = Canvas(1200, 400)
    snake_spiral(c, 200, 200, 190)
    # "coiltrek" in block letters drawn from strokes: c o i l t r e k
    x = 410
    stroke = 26
    col = ring_colour
    def arc(cx, cy, r, a0, a1, n=28):
        pts = [(cx + r * math.cos(a0 + (a1 - a0) * k / n), cy + r * math.sin(a0 + (a1 - a0) * k / n)) for k in range(n + 1)]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            c.line(x0, y0, x1, y1, stroke, col)
    base, top, mid = 290, 130, 210
    # c
    arc(x + 45, mid + 20, 58, math.radians(40), math.radians(320)); x += 120
    # o
    arc(x + 55, mid + 20, 58, 0, 2 * math.pi, 40); x += 135
    # i
    c.line(x + 10, mid - 20, x + 10, base, stroke, col); c.circle(x + 10, mid - 65, 16, col); x += 50
    # l
    c.line(x + 10, top, x + 10, base, stroke, col); x += 50
    # t
    c.line(x + 30, top + 20, x + 30, base, stroke, col); c.line(x, mid - 20, x + 62, mid - 20, stroke, col); x += 85
    # r
    c.line(x + 10, mid - 20, x + 10, base, stroke, col); arc(x + 55, mid + 30, 45, math.radians(180), math.radians(300), 16); x += 95
    # e
    arc(x + 55, mid + 20, 58, math.radians(35), math.radians(360)); c.line(x, mid + 20, x + 113, mid + 20, stroke, col); x += 135
    # k
    c.line(x + 10, top, x + 10, base, stroke, col); c.line(x + 10, mid + 40, x + 75, mid - 20, stroke, col)
    c.line(x + 35, mid + 20, x + 78, base, stroke, col)
    c.save(image_path(name + "@2x"))


def background():
    w, h = 1136, 640
    c = Canvas(w, h, rgb("#17343f"))
    c.shape(lambda x, y: -1, linear(0, 0, rgb("#1d4a52"), w, h, rgb("#10252f")), bounds=(0, 0, w, h))
    for cx, cy, r, a in ((140, 520, 160, 0.08), (980, 120, 200, 0.07), (620, 300, 120, 0.05), (1050, 560, 90, 0.06),
                         (300, 90, 70, 0.06)):
        c.circle(cx, cy, r, (1, 1, 1, a))
    # a few food dots
    for i in range(40):
        x = (i * 367) % w
        y = (i * 211 + 50) % h
        hue = [rgb("#ff7a59"), rgb("#ffd166"), rgb("#6fd6ff"), rgb("#b892ff")][i % 4]
        c.circle(x, y, 4 + (i % 3), (hue[0], hue[1], hue[2], 0.35))
    c.save(image_path("start_bg"))


def game_button(name, top, bottom, symbol):
    w, h = 560, 192
    c = Canvas(w, h)
    c.rounded_rect(4, 10, w - 8, h - 12, 40, (0, 0, 0, 0.25))
    c.rounded_rect(4, 2, w - 8, h - 14, 40, linear(0, 0, top, 0, h, bottom))
    c.rounded_rect_outline(4, 2, w - 8, h - 14, 40, 4, (1, 1, 1, 0.5))
    cx, cy = 78, 90
    c.circle(cx, cy, 44, (1, 1, 1, 0.9))
    if symbol == "clock":
        c.ring(cx, cy, 32, 6, bottom)
        c.line(cx, cy, cx, cy - 22, 7, bottom)
        c.line(cx, cy, cx + 16, cy + 8, 7, bottom)
    else:  # infinity
        for side in (-1, 1):
            c.ring(cx + side * 16, cy, 15, 7, bottom)
    c.save(image_path(name + "@2x"))


def icon_base(c, s, colour):
    c.circle(s / 2, s / 2 + 3, s / 2 - 6, (0, 0, 0, 0.25))
    c.circle(s / 2, s / 2, s / 2 - 6, linear(0, 0, mix(colour, WHITE, 0.25), 0, s, colour))
    c.ring(s / 2, s / 2, s / 2 - 7, 3, (1, 1, 1, 0.6))


def icons():
    s = 144
    m = s / 2
    ink = WHITE
    specs = {
        "icon_rank": rgb("#f0a030"), "icon_skin": rgb("#46b978"), "icon_mail": rgb("#4a90d9"),
        "icon_activity": rgb("#e5533d"), "icon_share": rgb("#8e6bd8"), "icon_rule": rgb("#2fa7b5"),
        "icon_setting": rgb("#7a8794"),
    }
    for name, colour in specs.items():
        c = Canvas(s, s)
        icon_base(c, s, colour)
        if name == "icon_rank":  # trophy
            c.polygon([(m - 28, m - 30), (m + 28, m - 30), (m + 18, m + 6), (m - 18, m + 6)], ink)
            c.ring(m - 30, m - 16, 12, 5, ink); c.ring(m + 30, m - 16, 12, 5, ink)
            c.line(m, m + 6, m, m + 22, 8, ink)
            c.rounded_rect(m - 20, m + 20, 40, 10, 4, ink)
        elif name == "icon_skin":  # a snake segment pattern
            for k, dx in enumerate((-26, -9, 8, 25)):
                c.circle(m + dx, m + 8 - k * 5, 14 - k, ink)
                c.circle(m + dx, m + 8 - k * 5, 6, colour)
            c.circle(m + 33, m - 16, 4, ink)
        elif name == "icon_mail":  # envelope
            c.rounded_rect(m - 34, m - 24, 68, 48, 6, ink)
            c.line(m - 32, m - 22, m, m + 4, 5, colour); c.line(m + 32, m - 22, m, m + 4, 5, colour)
        elif name == "icon_activity":  # gift
            c.rounded_rect(m - 30, m - 8, 60, 38, 4, ink)
            c.rounded_rect(m - 34, m - 22, 68, 16, 4, ink)
            c.line(m, m - 22, m, m + 30, 8, colour)
            c.ring(m - 10, m - 30, 9, 5, ink); c.ring(m + 10, m - 30, 9, 5, ink)
        elif name == "icon_share":  # three linked dots
            a, b, d = (m - 24, m), (m + 22, m - 22), (m + 22, m + 22)
            c.line(*a, *b, 6, ink); c.line(*a, *d, 6, ink)
            for p in (a, b, d):
                c.circle(p[0], p[1], 11, ink)
        elif name == "icon_rule":  # an open book
            c.polygon([(m - 34, m - 22), (m - 2, m - 14), (m - 2, m + 26), (m - 34, m + 18)], ink)
            c.polygon([(m + 34, m - 22), (m + 2, m - 14), (m + 2, m + 26), (m + 34, m + 18)], ink)
        elif name == "icon_setting":  # gear
            c.star(m, m, 34, 26, 8, ink, rotation=0)
            c.circle(m, m, 27, ink)
            c.circle(m, m, 11, colour)
        c.save(image_path(name + "@2x"))
    # back button
    c = Canvas(112, 112)
    c.circle(56, 58, 50, (0, 0, 0, 0.3))
    c.circle(56, 56, 50, (1, 1, 1, 0.92))
    c.line(64, 32, 40, 56, 9, TEAL); c.line(40, 56, 64, 80, 9, TEAL)
    c.save(image_path("btn_back@2x"))


def avatar_placeholder():
    s = 128
    c = Canvas(s, s, rgb("#cfe3dd"))
    c.shape(lambda x, y: -1, radial(64, 40, 110, rgb("#e8f3ef"), rgb("#a8c8bf")), bounds=(0, 0, s, s))
    c.circle(64, 50, 24, rgb("#5d8a80"))
    c.shape(lambda x, y: math.hypot((x - 64) / 46, (y - 118) / 36) * 36 - 36, rgb("#5d8a80"), bounds=(0, 70, s, s))
    c.save(image_path("profile_head1@2x"))


def guide_page(n):
    w, h = 1136, 640
    c = Canvas(w, h, rgb("#17343f"))
    c.shape(lambda x, y: -1, linear(0, 0, rgb("#1f5058"), 0, h, rgb("#10252f")), bounds=(0, 0, w, h))
    for i in range(60):
        x = (i * 397 + 31) % w
        y = (i * 173 + 77) % h
        hue = [rgb("#ff7a59"), rgb("#ffd166"), rgb("#6fd6ff"), rgb("#b892ff")][i % 4]
        c.circle(x, y, 6, (hue[0], hue[1], hue[2], 0.55))

    def snake(points, colour, width=22):
        for i, (x, y) in enumerate(points):
            c.circle(x, y, width, mix(colour, rgb("#000000"), 0.15 * (i % 2)))
        hx, hy = points[-1]
        px, py = points[-2]
        dx, dy = hx - px, hy - py
        d = math.hypot(dx, dy) or 1
        dx, dy = dx / d, dy / d
        c.circle(hx, hy, width * 1.2, colour)
        for side in (-1, 1):
            ex, ey = hx + dx * 8 - dy * side * 11, hy + dy * 8 + dx * side * 11
            c.circle(ex, ey, 8, WHITE)
            c.circle(ex + dx * 3, ey + dy * 3, 4, rgb("#1b1b1b"))

    if n == 1:  # steer: the snake follows the pointer
        pts = [(220 + k * 22, 420 - 90 * math.sin(k * 0.18)) for k in range(22)]
        snake(pts, GREEN)
        hx, hy = pts[-1]
        # a dashed path to the pointer
        tx, ty = 820, 250
        for k in range(8):
            t0, t1 = k / 8, (k + 0.5) / 8
            c.line(hx + (tx - hx) * t0, hy + (ty - hy) * t0, hx + (tx - hx) * t1, hy + (ty - hy) * t1, 6, (1, 1, 1, 0.7))
        # pointer arrow
        c.polygon([(tx, ty), (tx + 10, ty + 52), (tx + 22, ty + 38), (tx + 40, ty + 64), (tx + 50, ty + 58),
                   (tx + 32, ty + 32), (tx + 50, ty + 28)], WHITE)
        c.ring(tx, ty, 30, 4, (1, 1, 1, 0.5))
        c.ring(tx, ty, 52, 3, (1, 1, 1, 0.25))
    elif n == 2:  # boost: hold the button to race, at the cost of length
        pts = [(160 + k * 26, 330) for k in range(22)]
        snake(pts, ORANGE)
        for k in range(5):
            c.line(80, 290 + k * 20, 200 + (k % 2) * 40, 290 + k * 20, 5, (1, 1, 1, 0.45))
        for k in range(6):
            c.circle(150 - k * 22, 380 + (k % 2) * 10, 7, rgb("#ffd166"))
        bx, by = 900, 460
        c.circle(bx, by + 5, 78, (0, 0, 0, 0.3))
        c.circle(bx, by, 78, linear(bx, by - 78, rgb("#ffd166"), bx, by + 78, rgb("#ff8a3d")))
        c.polygon([(bx + 12, by - 46), (bx - 28, by + 8), (bx - 2, by + 8), (bx - 12, by + 46), (bx + 28, by - 8),
                   (bx + 2, by - 8)], WHITE)
    else:  # eat and survive: grow by eating, keep your head off other bodies
        pts = [(180 + k * 20, 450 - 40 * math.sin(k * 0.25)) for k in range(16)]
        snake(pts, GREEN)
        for k in range(5):
            c.circle(540 + k * 40, 440 - 10 * k, 10, [rgb("#ff7a59"), rgb("#ffd166"), rgb("#6fd6ff")][k % 3])
        other = [(980 - k * 22, 140 + 6 * k) for k in range(20)]
        snake(other, rgb("#c86bd8"))
        # a head running into a body: crossed out
        hx, hy = 720, 230
        c.circle(hx, hy, 60, (1, 0.3, 0.3, 0.25))
        c.line(hx - 34, hy - 34, hx + 34, hy + 34, 12, rgb("#ff5a5a"))
        c.line(hx + 34, hy - 34, hx - 34, hy + 34, 12, rgb("#ff5a5a"))
    # page dots
    for k in range(3):
        c.circle(w / 2 + (k - 1) * 30, h - 30, 7, (1, 1, 1, 0.95 if k == n - 1 else 0.35))
    c.save(image_path("guide_%d" % n))


def app_icon():
    s = 256
    c = Canvas(s, s)
    c.rounded_rect(8, 8, s - 16, s - 16, 52, linear(0, 0, rgb("#1f5058"), 0, s, rgb("#10252f")))
    snake_spiral(c, s / 2, s / 2, 104)
    c.save(image_path("icon"))


if __name__ == "__main__":
    only = set(sys.argv[1:])
    jobs = {
        "logo": lambda: (logo("logo", rgb("#2f6f5a")), logo("logo_light", WHITE)),
        "bg": background,
        "buttons": lambda: (game_button("btn_limit", rgb("#ffc05a"), rgb("#f07b24"), "clock"),
                            game_button("btn_endless", rgb("#7fe07f"), rgb("#2f9f56"), "infinity")),
        "icons": icons,
        "avatar": avatar_placeholder,
        "guide": lambda: [guide_page(n) for n in (1, 2, 3)],
        "icon": app_icon,
    }
    for name, job in jobs.items():
        if not only or name in only:
            job()
