"""Pictures of the app shell (those shown at a fixed point size are drawn at 2x, name@2x.png): the logo, the menu's background and buttons, the guide pages
and the program's icon (the avatar placeholder is account.py's). Run: python3 tools/appimages/app.py [job ...]

The guide's three pages teach a first game in words and pictures: steering with the ring,
boosting (the lightning button, Space or the right mouse button) and what a boost costs. Over
the second page lie the words that name the lightning button's corner, which follows the
player's hand; over the last page lies what it says about leaving: that swiping on past it starts the game when a
game button opened the guide, or where its back button is when the rules button did."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from canvas import Canvas, image_path, linear, mix, radial, rgb, rounded_rect_sdf, save_2x  # noqa: E402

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
    save_2x(c, name)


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
    save_2x(c, name)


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
        save_2x(c, name)
    # back button
    c = Canvas(112, 112)
    c.circle(56, 58, 50, (0, 0, 0, 0.3))
    c.circle(56, 56, 50, (1, 1, 1, 0.92))
    c.line(64, 32, 40, 56, 9, TEAL); c.line(40, 56, 64, 80, 9, TEAL)
    save_2x(c, "btn_back")


# The guide's pages fill the window by aspect fill: from a 5:4 to a 12:5 window they lose up to
# 168 px on the left and right or 84 px at the top and bottom, so what they say and show keeps
# inside GUIDE_SAFE (left, top, right, bottom).
GUIDE_W, GUIDE_H = 1136, 640
GUIDE_SAFE = (170, 86, 966, 554)
TITLE_SIZE, LINE_SIZE, LABEL_SIZE = 46, 32, 28
PALE_YELLOW = rgb("#ffe7a3")
KNOB_ORANGE = rgb("#f08a1c")
FOOD = [rgb("#ff7a59"), rgb("#ffd166"), rgb("#6fd6ff"), rgb("#b892ff")]


def guide_background():
    w, h = GUIDE_W, GUIDE_H
    c = Canvas(w, h, rgb("#17343f"))
    c.shape(lambda x, y: -1, linear(0, 0, rgb("#1f5058"), 0, h, rgb("#10252f")), bounds=(0, 0, w, h))
    for i in range(44):
        x = (i * 397 + 31) % w
        y = (i * 173 + 77) % h
        hue = FOOD[i % 4]
        c.circle(x, y, 5, (hue[0], hue[1], hue[2], 0.35))
    return c


def guide_text(c, x, y, text, size, colour, bold=False, outline=2):
    """Words on a guide page, centred on (x, y); they must lie where every window shows them."""
    left, top, w, h = c.text(x, y, text, size, colour, bold=bold, outline=outline, outline_fill=(0, 0, 0, 0.5))
    safe_left, safe_top, safe_right, safe_bottom = GUIDE_SAFE
    if left < safe_left or top < safe_top or left + w > safe_right or top + h > safe_bottom:
        raise SystemExit("guide words outside the part every window shows: %r" % text)


def guide_caption(c, title, line):
    """The page's lesson at the top: a big title and one line under it, on a soft dark band."""
    c.rounded_rect(GUIDE_W / 2 - 400, 92, 800, 132, 28, (0.02, 0.08, 0.1, 0.55))
    guide_text(c, GUIDE_W / 2, 134, title, TITLE_SIZE, WHITE, bold=True)
    guide_text(c, GUIDE_W / 2, 190, line, LINE_SIZE, PALE_YELLOW)


def guide_label(c, x, y, text, colour=WHITE):
    guide_text(c, x, y, text, LABEL_SIZE, colour)


def guide_dots(c, n):
    for k in range(3):
        c.circle(GUIDE_W / 2 + (k - 1) * 30, 540, 7, (1, 1, 1, 0.95 if k == n - 1 else 0.35))


def arrow(c, x0, y0, x1, y1, width, colour, head=None):
    """A straight arrow from (x0, y0) to a pointed head at (x1, y1)."""
    head = head or width * 2.6
    d = math.hypot(x1 - x0, y1 - y0) or 1
    ux, uy = (x1 - x0) / d, (y1 - y0) / d
    bx, by = x1 - ux * head, y1 - uy * head
    c.line(x0, y0, bx + ux * 2, by + uy * 2, width, colour)
    c.polygon([(x1, y1), (bx - uy * head * 0.6, by + ux * head * 0.6), (bx + uy * head * 0.6, by - ux * head * 0.6)],
              colour)


def guide_snake(c, points, colour, width=20):
    """A snake along `points` (tail first), its head on the last one looking along the path."""
    for i, (x, y) in enumerate(points[:-1]):
        c.circle(x, y, width * (0.7 + 0.3 * min(1.0, i / 5)), mix(colour, rgb("#000000"), 0.16 * (i % 2)))
    hx, hy = points[-1]
    px, py = points[-2]
    dx, dy = hx - px, hy - py
    d = math.hypot(dx, dy) or 1
    dx, dy = dx / d, dy / d
    c.circle(hx, hy, width * 1.2, colour)
    for side in (-1, 1):
        ex, ey = hx + dx * 8 - dy * side * 10, hy + dy * 8 + dx * side * 10
        c.circle(ex, ey, 7.5, WHITE)
        c.circle(ex + dx * 3, ey + dy * 3, 3.8, rgb("#1b1b1b"))
    return dx, dy


def path(x0, y0, heading, turn, count, step=20):
    """Points of a trail that starts at (x0, y0) heading `heading` and turns by `turn` a step."""
    pts, a, x, y = [], heading, x0, y0
    for _ in range(count):
        pts.append((x, y))
        x += step * math.cos(a)
        y += step * math.sin(a)
        a += turn
    return pts


def pointer(c, x, y, scale=1.0):
    """The mouse pointer, its tip at (x, y)."""
    shape = [(0, 0), (0, 52), (13, 40), (23, 62), (33, 57), (23, 36), (40, 36)]
    pts = [(x + px * scale, y + py * scale) for px, py in shape]
    c.polygon([(px + 3, py + 4) for px, py in pts], (0, 0, 0, 0.35))
    outline = [(x + (px * 1.18 - 2.5) * scale, y + (py * 1.12 - 4.5) * scale) for px, py in shape]
    c.polygon(outline, rgb("#1b1b1b"))
    c.polygon(pts, WHITE)


def steering_ring(c, cx, cy, r, knob_angle, knob_reach):
    """The game's steering ring with its knob pushed toward knob_angle."""
    c.circle(cx, cy, r, radial(cx, cy, r, (1, 1, 1, 0.12), (1, 1, 1, 0.3)))
    c.ring(cx, cy, r - 3, 5, (1, 1, 1, 0.8))
    c.ring(cx, cy, r - 22, 2, (1, 1, 1, 0.25))
    for k in range(4):
        a = k * math.pi / 2
        tip, base = r - 13, r - 27
        c.polygon([(cx + tip * math.cos(a), cy + tip * math.sin(a)),
                   (cx + base * math.cos(a + 0.1), cy + base * math.sin(a + 0.1)),
                   (cx + base * math.cos(a - 0.1), cy + base * math.sin(a - 0.1))], (1, 1, 1, 0.8))
    kx, ky = cx + knob_reach * math.cos(knob_angle), cy + knob_reach * math.sin(knob_angle)
    kr = r * 0.42
    c.circle(kx, ky + 3, kr, (0, 0, 0, 0.25))
    c.circle(kx, ky, kr, radial(kx - kr * 0.3, ky - kr * 0.3, kr * 1.2, rgb("#ffd27a"), KNOB_ORANGE))
    c.ring(kx, ky, kr - 1.5, 3, (1, 1, 1, 0.85))
    return kx, ky


def boost_button(c, cx, cy, r):
    """The game's boost button: a red-orange disc with a lightning bolt."""
    c.circle(cx, cy + 4, r, (0, 0, 0, 0.3))
    c.circle(cx, cy, r, linear(cx, cy - r, rgb("#ff9a3c"), cx, cy + r, rgb("#e2452b")))
    c.ring(cx, cy, r - 2, 4, (1, 1, 1, 0.9))
    k = r / 38
    bolt = [(4, -26), (-14, 4), (-1, 4), (-6, 28), (14, -6), (1, -6)]
    c.polygon([(cx + x * k + 2, cy + y * k + 3) for x, y in bolt], (0, 0, 0, 0.25))
    c.polygon([(cx + x * k, cy + y * k) for x, y in bolt], rgb("#fffbe8"))


def space_key(c, cx, cy, w, h, pressed=True):
    """The space bar, held down."""
    c.rounded_rect(cx - w / 2, cy - h / 2 + 6, w, h, 14, (0, 0, 0, 0.35))
    top = rgb("#ffd27a") if pressed else rgb("#f4f6f8")
    c.rounded_rect(cx - w / 2, cy - h / 2 + (4 if pressed else 0), w, h - 4, 14,
                   linear(0, cy - h / 2, top, 0, cy + h / 2, mix(top, rgb("#000000"), 0.18)))
    c.text(cx, cy + 2, "空格", LABEL_SIZE, rgb("#3a2a10"), bold=True)


def mouse(c, cx, cy, w, h):
    """A mouse seen from above, its right button held down."""
    left, top, split = cx - w / 2, cy - h / 2, cy - h * 0.08
    c.rounded_rect(left + 3, top + 5, w, h, w / 2, (0, 0, 0, 0.35))
    c.rounded_rect(left, top, w, h, w / 2, rgb("#f4f6f8"))
    body = rounded_rect_sdf(left, top, w, h, w / 2)
    # the right button, lit: the body's top right quarter
    c.shape(lambda x, y: max(body(x, y), cx + 1.5 - x, y - split), rgb("#ffb23e"), bounds=(cx, top, cx + w / 2, split))
    c.rounded_rect_outline(left, top, w, h, w / 2, 3, rgb("#9aa3ae"))
    c.line(cx, top + 2, cx, split, 3, rgb("#9aa3ae"))
    c.line(left + 3, split, left + w - 3, split, 3, rgb("#9aa3ae"))
    c.rounded_rect(cx - 4, top + 14, 8, 20, 4, rgb("#9aa3ae"))


def speed_lines(c, x, y, dx, dy, n=4):
    """Streaks behind a fast thing at (x, y) moving along (dx, dy)."""
    for k in range(n):
        off = (k - (n - 1) / 2) * 18
        length = 50 + 22 * (k % 2)
        sx, sy = x - dy * off, y + dx * off
        c.line(sx, sy, sx - dx * length, sy - dy * length, 5, (1, 1, 1, 0.5))


def guide_page(n):
    c = guide_background()
    if n == 1:  # steer with the ring
        guide_caption(c, "拖动圆盘来转向", "按住圆盘往哪边拖，蛇头就转向哪边")
        angle = math.radians(-40)
        ux, uy = math.cos(angle), math.sin(angle)
        rx, ry = 300, 420
        # where the knob rests, and the way it was dragged
        c.circle(rx, ry, 30, (1, 1, 1, 0.18))
        kx, ky = steering_ring(c, rx, ry, 86, angle, 48)
        pointer(c, kx + 2, ky + 4)
        # the snake, coming from the left, has turned to the knob's heading, which an arrow in
        # the knob's colour shows
        trail = path(500, 480, math.radians(8), -math.radians(48) / 18, 20)
        guide_snake(c, trail, GREEN)
        hx, hy = trail[-1]
        arrow(c, hx + ux * 40, hy + uy * 40, hx + ux * 130, hy + uy * 130, 10, KNOB_ORANGE, head=30)
        for k in range(4):
            c.circle(hx + ux * (170 + 36 * k), hy + uy * (170 + 36 * k), 8, FOOD[k % 4])
    elif n == 2:  # boost: the button, Space or the right mouse button
        guide_caption(c, "按住闪电按钮加速", "也可以按住空格键或鼠标右键")
        trail = path(250, 282, 0, 0, 22, step=21)
        guide_snake(c, trail, ORANGE)
        speed_lines(c, 225, 282, 1, 0)
        y, label_y = 402, BOOST_LABEL_Y
        space_key(c, 330, y, 200, 70)
        guide_label(c, 330, label_y, "空格键")
        guide_text(c, 470, y, "或", LINE_SIZE, PALE_YELLOW)
        mouse(c, 580, y - 4, 72, 108)
        guide_label(c, 580, label_y, "鼠标右键")
        guide_text(c, 690, y, "或", LINE_SIZE, PALE_YELLOW)
        bx, by = BOOST_LABEL_X, y - 4
        c.ring(bx, by, 68, 4, (1, 1, 1, 0.35))
        boost_button(c, bx, by, 54)
        pointer(c, bx + 10, by + 6, 0.9)
        # The words under the button name its corner, which follows the player's hand: they are
        # pictures of their own (guide_boost_side), laid over the page by the guide.
    else:  # boosting costs length
        guide_caption(c, "加速会消耗长度", "加速时身后掉落食物，蛇身随之变短")
        # before: a long snake; after boosting: a shorter one, with the food it dropped behind it
        y = 300
        long_trail = path(196, y, 0, 0, 16, step=20)
        guide_snake(c, long_trail, GREEN, width=17)
        arrow(c, 530, y, 604, y, 9, rgb("#ffffff", 0.9))
        boost_button(c, 565, y - 52, 22)
        for k in range(6):
            c.circle(636 + k * 20, y + (6 if k % 2 else -6), 7, FOOD[k % 4])
        short_trail = path(768, y, 0, 0, 9, step=20)
        guide_snake(c, short_trail, GREEN, width=17)
    guide_dots(c, n)
    c.save(image_path("guide_%d" % n))


def guide_end(name, words, sign):
    """What the last page says about leaving the guide, drawn over it on a clear picture of the
    page's size: the words in a pill, after a sign at its left."""
    c = Canvas(GUIDE_W, GUIDE_H)
    c.rounded_rect(GUIDE_W / 2 - 330, 380, 660, 110, 55, (1, 1, 1, 0.96))
    guide_text(c, GUIDE_W / 2 + 48, 435, words, 38, TEAL, bold=True, outline=0)
    sign(c, GUIDE_W / 2 - 248, 435)
    c.save(image_path(name))


def swipe_sign(c, x, y):
    """An arrow the way the page moves."""
    arrow(c, x + 52, y, x - 52, y, 11, KNOB_ORANGE, head=32)


def back_sign(c, x, y):
    """The guide's back button, small."""
    c.circle(x, y + 2, 34, (0, 0, 0, 0.25))
    c.circle(x, y, 34, TEAL)
    c.line(x + 6, y - 16, x - 10, y, 7, WHITE)
    c.line(x - 10, y, x + 6, y + 16, 7, WHITE)


# Where the words under the boost button on the second page go.
BOOST_LABEL_X, BOOST_LABEL_Y = 850, 488


def guide_boost_side(name, words):
    """The words under the second page's boost button, on a clear picture of the page's size:
    the corner of the screen the button is in, which depends on the hand the player chose."""
    c = Canvas(GUIDE_W, GUIDE_H)
    guide_label(c, BOOST_LABEL_X, BOOST_LABEL_Y, words)
    c.save(image_path(name))


def guide_boost_sides():
    # Steering with the left hand puts the button at the bottom right, with the right hand at
    # the bottom left.
    guide_boost_side("guide_boost_at_right", "右下角闪电按钮")
    guide_boost_side("guide_boost_at_left", "左下角闪电按钮")


def guide_ends():
    # Opened before a first game, the guide starts it when the player pushes on past the last
    # page; opened from the rules button it stays until its back button (or Escape).
    guide_end("guide_end_start", "继续向左滑动，开始游戏", swipe_sign)
    guide_end("guide_end_back", "点左上角的返回按钮回到菜单", back_sign)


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
        "guide": lambda: ([guide_page(n) for n in (1, 2, 3)], guide_boost_sides(), guide_ends()),
        "icon": app_icon,
    }
    for name, job in jobs.items():
        if not only or name in only:
            job()
