"""Pictures of the account screens: the avatar placeholder, the chooser's ring, marks and
upload button, the choice buttons, the sign-in buttons, and the small icons.

    python3 tools/appimages/account.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from canvas import Canvas, linear, mix, radial, rgb, save_2x  # noqa: E402

WHITE = rgb("#ffffff")


def profile_head():
    """A friendly snake looking out of a round badge."""
    c = Canvas(200, 200)
    c.circle(100, 100, 98, radial(80, 70, 130, rgb("#4fd1c5"), rgb("#2b5f9e")))
    # the body curling below, then the head
    c.circle(100, 178, 62, rgb("#2f9e57"))
    c.circle(100, 178, 46, rgb("#58c472"))
    c.circle(100, 96, 52, linear(60, 50, rgb("#7be08f"), 140, 150, rgb("#2f9e57")))
    for x in (80, 120):
        c.circle(x, 88, 15, WHITE)
        c.circle(x + 3, 90, 8, rgb("#1b2430"))
        c.circle(x + 6, 86, 3, WHITE)
    c.line(88, 122, 100, 128, 4, rgb("#1b5e33"))
    c.line(100, 128, 112, 122, 4, rgb("#1b5e33"))
    # keep it inside the circle: clear what fell outside
    for y in range(200):
        for x in range(200):
            d = math.hypot(x + 0.5 - 100, y + 0.5 - 100) - 99
            if d > 0:
                c.px[y * 200 + x][3] *= max(0.0, 1.0 - d)
    save_2x(c, "profile_head1")


def choosehead_circle():
    c = Canvas(140, 140)
    c.ring(70, 70, 64, 10, rgb("#ff5758", 0.25))
    c.ring(70, 70, 64, 5, rgb("#ff5758"))
    c.circle(112, 112, 15, rgb("#ff5758"))
    c.line(104, 112, 110, 118, 4, WHITE)
    c.line(110, 118, 121, 106, 4, WHITE)
    save_2x(c, "choosehead_circle")


def album_mark():
    c = Canvas(48, 48)
    c.circle(24, 24, 22, rgb("#2fbf5b"))
    c.ring(24, 24, 22, 2, WHITE)
    c.line(14, 25, 21, 32, 4, WHITE)
    c.line(21, 32, 34, 17, 4, WHITE)
    save_2x(c, "account_album_mark")


def upload_button():
    c = Canvas(140, 140)
    c.circle(70, 70, 66, rgb("#33405a"))
    c.ring(70, 70, 64, 3, rgb("#8fa0bf"))
    c.line(70, 42, 70, 98, 8, WHITE)
    c.line(42, 70, 98, 70, 8, WHITE)
    save_2x(c, "account_upload")


def primary_button():
    # The switch and choice marks (setting_btn_*) come from shop.py; this is the wide button.
    w, h = 200, 72
    c = Canvas(w, h)
    c.rounded_rect(2, 2, w - 4, h - 4, 34, linear(0, 0, rgb("#ffb347"), 0, h, rgb("#ff7a2f")))
    c.rounded_rect_outline(2, 2, w - 4, h - 4, 34, 2, rgb("#ffe0b0"))
    save_2x(c, "account_btn_primary")


def sign_in_buttons():
    w, h = 440, 104
    wechat = Canvas(w, h)
    wechat.rounded_rect(2, 2, w - 4, h - 4, 50, linear(0, 0, rgb("#3ed16b"), 0, h, rgb("#1f9e48")))
    # two speech bubbles
    wechat.circle(70, 46, 26, WHITE)
    wechat.polygon([(56, 64), (52, 80), (70, 68)], WHITE)
    wechat.circle(96, 62, 21, rgb("#e9f9ee"))
    wechat.polygon([(108, 76), (114, 88), (100, 80)], rgb("#e9f9ee"))
    for x in (61, 79):
        wechat.circle(x, 42, 4, rgb("#1f9e48"))
    for x in (89, 103):
        wechat.circle(x, 59, 3.2, rgb("#1f9e48"))
    save_2x(wechat, "account_btn_wechat")

    qq = Canvas(w, h)
    qq.rounded_rect(2, 2, w - 4, h - 4, 50, linear(0, 0, rgb("#4db2ff"), 0, h, rgb("#1f7ae0")))
    # a round bird: dark body, light belly, orange beak and feet
    qq.circle(80, 54, 34, WHITE)
    qq.circle(80, 58, 26, rgb("#1b2430"))
    qq.circle(80, 66, 17, WHITE)
    qq.circle(72, 48, 5, WHITE)
    qq.circle(88, 48, 5, WHITE)
    qq.circle(73, 49, 2.4, rgb("#1b2430"))
    qq.circle(87, 49, 2.4, rgb("#1b2430"))
    qq.polygon([(74, 56), (86, 56), (80, 63)], rgb("#ffb020"))
    qq.rounded_rect(66, 82, 12, 6, 3, rgb("#ffb020"))
    qq.rounded_rect(82, 82, 12, 6, 3, rgb("#ffb020"))
    save_2x(qq, "account_btn_qq")


def back_button():
    c = Canvas(88, 88)
    c.circle(44, 44, 40, rgb("#ffffff", 0.16))
    c.ring(44, 44, 40, 2, rgb("#ffffff", 0.5))
    c.line(50, 26, 32, 44, 7, WHITE)
    c.line(32, 44, 50, 62, 7, WHITE)
    save_2x(c, "account_back")


def edit_icon():
    c = Canvas(72, 72)
    c.circle(36, 36, 34, rgb("#ff9b3d"))
    # a pencil, tip at the lower left
    a = math.radians(-45)
    ux, uy = math.cos(a), math.sin(a)
    vx, vy = -uy, ux

    def pt(s, t):
        return (36 + ux * s + vx * t, 36 + uy * s + vy * t)

    c.polygon([pt(-12, -6), pt(16, -6), pt(16, 6), pt(-12, 6)], WHITE)
    c.polygon([pt(-12, -6), pt(-12, 6), pt(-22, 0)], rgb("#ffe7c7"))
    c.polygon([pt(16, -6), pt(22, -6), pt(22, 6), pt(16, 6)], rgb("#ffd2a1"))
    save_2x(c, "account_edit")


if __name__ == "__main__":
    profile_head()
    choosehead_circle()
    album_mark()
    upload_button()
    primary_button()
    sign_in_buttons()
    back_button()
    edit_icon()
