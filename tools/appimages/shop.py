"""Pictures of the skin shop, the rankings screen and the settings and activity panels.

Drawn at twice their size in points (name@2x.png): coin and in-use marks, a pressed shop tile, the back and close
buttons, the two game-mode icons, three medals, the on/off mark of the settings switches, the
two previews of the steering hand, and the activity button (plain, and claimed).

    python3 tools/appimages/shop.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from canvas import Canvas, linear, mix, radial, rgb, save_2x  # noqa: E402

ORANGE = rgb("#f5a623")
ORANGE_DARK = rgb("#c77a06")
WHITE = rgb("#ffffff")
GREY = rgb("#8c96a3")
GREY_LIGHT = rgb("#c9d0d8")
INK = rgb("#22303f")


def coin(c, cx, cy, r):
    c.circle(cx, cy, r, radial(cx - r * 0.3, cy - r * 0.3, r * 1.4, rgb("#ffe27a"), rgb("#e8a512")))
    c.ring(cx, cy, r - r * 0.08, r * 0.14, rgb("#b97a06"))
    c.ring(cx, cy, r * 0.62, r * 0.1, rgb("#f7c948"))
    c.star(cx, cy, r * 0.42, r * 0.18, 5, rgb("#c98a0c"))


def draw_coin():
    c = Canvas(44, 44)
    coin(c, 22, 22, 20)
    save_2x(c, "shop_coin")


def check_mark(c, cx, cy, s, width, fill):
    c.line(cx - s * 0.5, cy, cx - s * 0.12, cy + s * 0.38, width, fill)
    c.line(cx - s * 0.12, cy + s * 0.38, cx + s * 0.55, cy - s * 0.4, width, fill)


def draw_use_flag():
    c = Canvas(56, 56)
    c.circle(28, 29, 25, (0, 0, 0, 0.25))
    c.circle(28, 27, 24, linear(0, 4, rgb("#5ee08a"), 0, 52, rgb("#1f9e52")))
    c.ring(28, 27, 22.5, 3, WHITE)
    check_mark(c, 28, 27, 24, 6, WHITE)
    save_2x(c, "skin_use_flag")


def draw_back():
    c = Canvas(88, 88)
    c.circle(44, 46, 40, (0, 0, 0, 0.3))
    c.circle(44, 44, 40, linear(0, 4, rgb("#ffc14d"), 0, 84, ORANGE_DARK))
    c.ring(44, 44, 38, 3, (1, 1, 1, 0.55))
    c.line(50, 24, 30, 44, 9, WHITE)
    c.line(30, 44, 50, 64, 9, WHITE)
    save_2x(c, "shop_back")


def draw_close():
    c = Canvas(72, 72)
    c.circle(36, 37, 32, (0, 0, 0, 0.3))
    c.circle(36, 36, 32, linear(0, 4, rgb("#ff7a6b"), 0, 68, rgb("#c9372c")))
    c.ring(36, 36, 30, 3, (1, 1, 1, 0.6))
    c.line(24, 24, 48, 48, 7, WHITE)
    c.line(48, 24, 24, 48, 7, WHITE)
    save_2x(c, "panel_close")


def mode_badge(c, selected):
    if selected:
        c.circle(40, 41, 36, (0, 0, 0, 0.3))
        c.circle(40, 40, 36, linear(0, 4, rgb("#ffc14d"), 0, 76, ORANGE_DARK))
        c.ring(40, 40, 34, 3, (1, 1, 1, 0.7))
        return WHITE
    c.circle(40, 40, 36, rgb("#33465a"))
    c.ring(40, 40, 34, 3, GREY)
    return GREY_LIGHT


def draw_limit_mode(selected):
    c = Canvas(80, 80)
    ink = mode_badge(c, selected)
    # A stopwatch: the dial, its crown and two hands.
    c.ring(40, 44, 19, 5, ink)
    c.rounded_rect(35, 14, 10, 7, 2, ink)
    c.line(40, 44, 40, 32, 4.5, ink)
    c.line(40, 44, 49, 49, 4.5, ink)
    c.line(56, 24, 60, 20, 4.5, ink)
    save_2x(c, "rank_limitmode_selected" if selected else "rank_limitmode")


def draw_infinite_mode(selected):
    c = Canvas(80, 80)
    ink = mode_badge(c, selected)
    # An infinity loop traced as a lemniscate.
    pts = []
    for i in range(0, 121):
        t = i / 120 * 2 * math.pi
        d = 1 + math.sin(t) ** 2
        pts.append((40 + 24 * math.cos(t) / d, 40 + 24 * math.sin(t) * math.cos(t) / d))
    for a, b in zip(pts, pts[1:]):
        c.line(a[0], a[1], b[0], b[1], 5.5, ink)
    save_2x(c, "rank_infinitemode_selected" if selected else "rank_infinitemode")


def draw_medal(name, light, dark, rim, stars):
    c = Canvas(80, 88)
    # Two ribbon tails behind the disc.
    c.polygon([(22, 4), (36, 4), (44, 40), (30, 40)], rgb("#d9434b"))
    c.polygon([(58, 4), (44, 4), (36, 40), (50, 40)], rgb("#3a7bd5"))
    c.circle(40, 55, 29, (0, 0, 0, 0.28))
    c.circle(40, 53, 29, radial(30, 43, 40, light, dark))
    c.ring(40, 53, 27, 4, rim)
    c.ring(40, 53, 20, 2, mix(light, (1, 1, 1, 1), 0.4))
    # One, two or three stars tell the places apart besides the colour.
    offsets = {1: [0], 2: [-8, 8], 3: [-12, 0, 12]}[stars]
    size = {1: 13, 2: 9, 3: 7.5}[stars]
    for dx in offsets:
        c.star(40 + dx, 54, size, size * 0.45, 5, rim)
    save_2x(c, name)


def draw_setting_marks():
    on = Canvas(72, 72)
    on.circle(36, 37, 30, (0, 0, 0, 0.25))
    on.circle(36, 36, 30, linear(0, 6, rgb("#ffc14d"), 0, 66, ORANGE_DARK))
    on.ring(36, 36, 28.5, 3, (1, 1, 1, 0.7))
    check_mark(on, 36, 36, 30, 7, WHITE)
    save_2x(on, "setting_btn_select")
    off = Canvas(72, 72)
    off.circle(36, 36, 30, rgb("#eef1f4"))
    off.ring(36, 36, 28, 5, GREY)
    save_2x(off, "setting_btn_normal")


def draw_hand_preview(left):
    w, h = 320, 180
    c = Canvas(w, h)
    c.rounded_rect(0, 0, w, h, 18, linear(0, 0, rgb("#2b4a62"), 0, h, rgb("#172838")))
    # A faint hexagon pattern, as on the playing field.
    for row in range(5):
        for col in range(9):
            x = 20 + col * 36 + (18 if row % 2 else 0)
            y = 18 + row * 36
            pts = [(x + 14 * math.cos(a), y + 14 * math.sin(a)) for a in [i * math.pi / 3 for i in range(6)]]
            c.polygon(pts, (1, 1, 1, 0.05))
    c.rounded_rect_outline(0, 0, w, h, 18, 4, rgb("#9fb3c4"))
    # A little snake in the middle.
    for i in range(7):
        c.circle(118 + i * 13, 78 + 8 * math.sin(i * 0.9), 10, rgb("#5ee08a"))
    c.circle(214, 80, 12, rgb("#3cc46c"))
    c.circle(218, 76, 3, WHITE)
    # The steering ring on the chosen side, the boost button on the other.
    ring_x, boost_x = (66, 262) if left else (254, 58)
    c.circle(ring_x, 126, 40, (1, 1, 1, 0.12))
    c.ring(ring_x, 126, 40, 5, (1, 1, 1, 0.75))
    c.circle(ring_x + 10, 118, 16, (1, 1, 1, 0.85))
    c.circle(boost_x, 132, 26, ORANGE)
    c.ring(boost_x, 132, 26, 4, (1, 1, 1, 0.8))
    c.polygon([(boost_x - 6, 118), (boost_x + 8, 132), (boost_x - 6, 146)], WHITE)
    save_2x(c, "setting_show_left" if left else "setting_show_right")


def pill_button(name, top, bottom):
    c = Canvas(400, 88)
    c.rounded_rect(0, 0, 400, 88, 44, linear(0, 0, top, 0, 88, bottom))
    c.rounded_rect_outline(0, 0, 400, 88, 44, 3, (1, 1, 1, 0.45))
    save_2x(c, name)


def draw_activity_buttons():
    # The activity's button, and the grey look of one whose coins were already received.
    pill_button("activity_btn_bg", rgb("#ffc14d"), ORANGE_DARK)
    pill_button("share_tip_text_bg", rgb("#c3c9d1"), rgb("#9aa3ae"))


def draw_tile_pressed():
    # Laid over a shop tile while the mouse holds it down.
    c = Canvas(210, 350)
    c.rounded_rect(0, 0, 210, 350, 20, (1, 1, 1, 0.16))
    save_2x(c, "skin_tile_pressed")


def main():
    draw_coin()
    draw_tile_pressed()
    draw_use_flag()
    draw_back()
    draw_close()
    for selected in (False, True):
        draw_limit_mode(selected)
        draw_infinite_mode(selected)
    draw_medal("rank_cell_first", rgb("#ffe58a"), rgb("#e0a80f"), rgb("#a8740a"), 1)
    draw_medal("rank_cell_second", rgb("#f4f6f8"), rgb("#a9b4bf"), rgb("#6f7b87"), 2)
    draw_medal("rank_cell_third", rgb("#f6c9a0"), rgb("#c27a3e"), rgb("#8a4e1f"), 3)
    draw_setting_marks()
    draw_hand_preview(True)
    draw_hand_preview(False)
    draw_activity_buttons()


if __name__ == "__main__":
    main()
