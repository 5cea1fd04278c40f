"""The mailbox's pictures: envelopes for unread and read mails, the unread dot, the attachment
mark, the coin and diamond of the attachment boxes, the back button, the result ribbon and the
screen's backdrop. Drawn at twice their point size (name@2x.png).

    python3 tools/appimages/mail.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from canvas import Canvas, image_path, linear, mix, radial, rgb, save_2x  # noqa: E402


def envelope(name, opened):
    s = 88
    c = Canvas(s, s)
    if opened:
        body_top, body = rgb("#d9d6cf"), rgb("#bdb8ae")
        flap, edge, seal = rgb("#cfcac0"), rgb("#9a948a"), None
    else:
        body_top, body = rgb("#ffd37a"), rgb("#f4a52e")
        flap, edge, seal = rgb("#ffe3a3"), rgb("#c9781a"), rgb("#e2483d")
    x, y, w, h = 8, 24, 72, 52
    if opened:
        # The flap stands open behind the body, with the letter half out of it.
        y, h = 38, 42
        c.polygon([(x + 1, y + 1), (x + w / 2, y - 28), (x + w - 1, y + 1)], flap)
        c.rounded_rect(x + 9, y - 24, w - 18, 40, 3, rgb("#ffffff"))
        c.rounded_rect_outline(x + 9, y - 24, w - 18, 40, 3, 1.5, rgb("#c9c4ba"))
        for i in range(3):
            c.line(x + 17, y - 15 + i * 7, x + w - 17 - (14 if i == 2 else 0), y - 15 + i * 7, 2.2, rgb("#c9c4ba"))
    c.rounded_rect(x, y, w, h, 7, linear(0, y, body_top, 0, y + h, body))
    c.rounded_rect_outline(x, y, w, h, 7, 2.2, edge)
    # The fold lines of the envelope's front.
    c.line(x + 3, y + h - 3, x + w / 2, y + h / 2 - 2, 2.2, mix(edge, body, 0.3))
    c.line(x + w - 3, y + h - 3, x + w / 2, y + h / 2 - 2, 2.2, mix(edge, body, 0.3))
    if not opened:
        c.polygon([(x + 1, y + 2), (x + w / 2, y + h / 2 + 4), (x + w - 1, y + 2)], flap)
        c.line(x + 3, y + 3, x + w / 2, y + h / 2 + 3, 2.2, edge)
        c.line(x + w - 3, y + 3, x + w / 2, y + h / 2 + 3, 2.2, edge)
        c.circle(x + w / 2, y + h / 2 + 2, 8, seal)
        c.star(x + w / 2, y + h / 2 + 2, 5, 2.2, 5, rgb("#ffe9b0"))
    save_2x(c, name)


def dot():
    c = Canvas(20, 20)
    c.circle(10, 10, 9, radial(8, 7, 10, rgb("#ff7a6e"), rgb("#e0281c")))
    save_2x(c, "mail_item_dot")


def gift(name, s):
    c = Canvas(s, s)
    k = s / 56
    red_top, red = rgb("#ff6b5c"), rgb("#d93a2c")
    c.rounded_rect(8 * k, 22 * k, 40 * k, 28 * k, 4 * k, linear(0, 22 * k, red_top, 0, 50 * k, red))
    c.rounded_rect(5 * k, 14 * k, 46 * k, 11 * k, 3 * k, rgb("#ff8474"))
    c.rounded_rect(24 * k, 14 * k, 8 * k, 36 * k, 1.5 * k, rgb("#ffd34d"))
    # The bow.
    c.ring(21 * k, 10 * k, 5 * k, 3.2 * k, rgb("#ffd34d"))
    c.ring(35 * k, 10 * k, 5 * k, 3.2 * k, rgb("#ffd34d"))
    c.circle(28 * k, 14 * k, 3.5 * k, rgb("#f5b400"))
    save_2x(c, name)


def coin():
    s = 108
    c = Canvas(s, s)
    c.circle(54, 56, 46, rgb("#b8770e"))
    c.circle(54, 52, 46, radial(40, 36, 60, rgb("#fff0a8"), rgb("#f2ad1c")))
    c.ring(54, 52, 36, 4, rgb("#d98e12", 0.85))
    # A coiled snake stamped on the face.
    pts = []
    for i in range(60):
        t = i / 59
        a = -math.pi / 2 + t * 3.3 * math.pi
        r = 24 - 15 * t
        pts.append((54 + r * math.cos(a), 52 + r * math.sin(a)))
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        c.line(x0, y0, x1, y1, 6, rgb("#c57f0c"))
    c.circle(pts[0][0], pts[0][1], 5, rgb("#c57f0c"))
    c.circle(36, 34, 6, (1, 1, 1, 0.55))
    save_2x(c, "mail_coin")


def diamond():
    s = 108
    c = Canvas(s, s)
    top, mid, bottom = 22, 44, 92
    left, right, cx = 12, 96, 54
    c.polygon([(32, top), (76, top), (right, mid), (cx, bottom), (left, mid)], rgb("#1f6fc4"))
    c.polygon([(32, top), (76, top), (66, mid), (42, mid)], rgb("#9fe1ff"))
    c.polygon([(32, top), (42, mid), (left, mid)], rgb("#64c4ff"))
    c.polygon([(76, top), (right, mid), (66, mid)], rgb("#4aa6f0"))
    c.polygon([(left, mid), (42, mid), (cx, bottom)], rgb("#3a93e6"))
    c.polygon([(42, mid), (66, mid), (cx, bottom)], rgb("#7fd0ff"))
    c.polygon([(66, mid), (right, mid), (cx, bottom)], rgb("#2a7fd6"))
    c.star(80, 26, 8, 2.2, 4, (1, 1, 1, 0.9), 0)
    save_2x(c, "mail_diamond")


def back_button():
    s = 104
    c = Canvas(s, s)
    c.circle(52, 55, 46, rgb("#0f1828", 0.5))
    c.circle(52, 52, 46, linear(0, 6, rgb("#ffc24d"), 0, 98, rgb("#f08a1c")))
    c.ring(52, 52, 44, 3, rgb("#fff1cf", 0.8))
    c.line(60, 30, 38, 52, 10, rgb("#ffffff"))
    c.line(38, 52, 60, 74, 10, rgb("#ffffff"))
    save_2x(c, "mail_back")


def ribbon():
    w, h = 600, 120
    c = Canvas(w, h)
    dark = rgb("#c7700f")
    # Folded tails on both sides, then the band.
    c.polygon([(0, 40), (90, 40), (90, 110), (0, 110), (34, 75)], dark)
    c.polygon([(w, 40), (w - 90, 40), (w - 90, 110), (w, 110), (w - 34, 75)], dark)
    c.polygon([(60, 100), (90, 110), (90, 96)], rgb("#8a4a06"))
    c.polygon([(w - 60, 100), (w - 90, 110), (w - 90, 96)], rgb("#8a4a06"))
    c.rounded_rect(60, 12, w - 120, 86, 10, linear(0, 12, rgb("#ffb938"), 0, 98, rgb("#f07f12")))
    c.rounded_rect_outline(66, 18, w - 132, 74, 8, 2.5, rgb("#fff0c8", 0.8))
    for x in (96, w - 96):
        c.star(x, 55, 14, 6, 5, rgb("#fff3c4"))
    save_2x(c, "mail_result_ribbon")


def backdrop():
    # A soft vignette; stretched over the window, so drawn small.
    w, h = 284, 160
    c = Canvas(w, h, rgb("#1c2940"))
    c.shape(lambda x, y: -1, radial(w / 2, h * 0.42, w * 0.62, rgb("#34507a"), rgb("#1a263b")), feather=1.0)
    c.save(image_path("mail_bg_pattern"))


if __name__ == "__main__":
    envelope("mail_item_icon", False)
    envelope("mail_item_icon_read", True)
    dot()
    gift("mail_attach_icon", 56)
    coin()
    diamond()
    back_button()
    ribbon()
    backdrop()
