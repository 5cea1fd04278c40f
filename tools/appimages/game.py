"""Pictures of the game screen, its end panel, the result card and the share popups.

Drawn at twice their point size (name@2x.png), as the toolkit scales them:

    python3 tools/appimages/game.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from canvas import Canvas, linear, mix, radial, rgb, save_2x  # noqa: E402

S = 2  # pixels per point


def ring():
    """The steering ring: a translucent disc with a bright rim and four direction marks."""
    size = 120 * S
    c = Canvas(size, size)
    m = size / 2
    c.circle(m, m, m - 3 * S, radial(m, m, m, (1, 1, 1, 0.10), (1, 1, 1, 0.28)))
    c.ring(m, m, m - 4 * S, 3 * S, (1, 1, 1, 0.75))
    c.ring(m, m, m - 14 * S, 1 * S, (1, 1, 1, 0.25))
    for k in range(4):
        a = k * math.pi / 2
        tip = m - 9 * S
        base = m - 17 * S
        pts = [(m + tip * math.cos(a), m + tip * math.sin(a)),
               (m + base * math.cos(a + 0.09), m + base * math.sin(a + 0.09)),
               (m + base * math.cos(a - 0.09), m + base * math.sin(a - 0.09))]
        c.polygon(pts, (1, 1, 1, 0.8))
    save_2x(c, "game_ring")


def knob():
    """The knob under the player's finger: a glossy orange ball."""
    size = 50 * S
    c = Canvas(size, size)
    m = size / 2
    c.circle(m, m + 2 * S, m - 2 * S, (0, 0, 0, 0.25))
    c.circle(m, m, m - 3 * S, radial(m - 6 * S, m - 6 * S, m, rgb("#ffd27a"), rgb("#f08a1c")))
    c.ring(m, m, m - 3.5 * S, 1.5 * S, rgb("#ffffff", 0.85))
    c.circle(m - 7 * S, m - 8 * S, 5 * S, (1, 1, 1, 0.55))
    save_2x(c, "game_knob")


def boost():
    """The boost button: a round red-orange button with a lightning bolt."""
    size = 84 * S
    c = Canvas(size, size)
    m = size / 2
    c.circle(m, m + 3 * S, m - 3 * S, (0, 0, 0, 0.3))
    c.circle(m, m, m - 4 * S, linear(0, 0, rgb("#ff9a3c"), 0, size, rgb("#e2452b")))
    c.ring(m, m, m - 5 * S, 2.5 * S, (1, 1, 1, 0.9))
    bolt = [(m + 4, m - 26), (m - 14, m + 4), (m - 1, m + 4), (m - 6, m + 28), (m + 14, m - 6), (m + 1, m - 6)]
    bolt = [(m + (x - m) * S, m + (y - m) * S) for x, y in bolt]
    c.polygon([(x + S, y + 1.5 * S) for x, y in bolt], (0, 0, 0, 0.25))
    c.polygon(bolt, rgb("#fffbe8"))
    save_2x(c, "game_boost")


def end_badge():
    """The end panel's emblem: a coiled snake inside a golden laurel circle."""
    size = 96 * S
    c = Canvas(size, size)
    m = size / 2
    c.circle(m, m, m - 2 * S, radial(m, m - 10 * S, m, rgb("#fff2c4"), rgb("#f6b93b")))
    c.ring(m, m, m - 4 * S, 3 * S, rgb("#c9781a"))
    # A coil of green segments spiralling in, the head at the centre.
    for i in range(40, 0, -1):
        t = i / 40
        a = t * 3.4 * math.pi
        r = (6 + 28 * t) * S
        x, y = m + r * math.cos(a), m + r * math.sin(a)
        w = (7 + 5 * (1 - t)) * S
        c.circle(x, y, w / 2, mix(rgb("#3aa655"), rgb("#7ed957"), (i % 2) * 0.6))
    c.circle(m, m, 9 * S, rgb("#2f8a46"))
    c.circle(m - 3 * S, m - 3 * S, 2.2 * S, (1, 1, 1, 1))
    c.circle(m + 3 * S, m - 3 * S, 2.2 * S, (1, 1, 1, 1))
    c.circle(m - 3 * S, m - 3.4 * S, 1 * S, (0, 0, 0, 1))
    c.circle(m + 3 * S, m - 3.4 * S, 1 * S, (0, 0, 0, 1))
    save_2x(c, "game_end_badge")


def card_bg():
    """The result card's background: a deep green field of soft scales with a light band."""
    w, h = 360 * S, 480 * S
    c = Canvas(w, h, rgb("#17402a"))
    c.rounded_rect(0, 0, w, h, 0, linear(0, 0, rgb("#1f6b3f"), 0, h, rgb("#0f2d1e")))
    step = 24 * S
    for row in range(h // step + 2):
        for col in range(w // step + 2):
            x = col * step + (step / 2 if row % 2 else 0)
            y = row * step * 0.75
            c.ring(x, y, step * 0.42, 1.2 * S, (1, 1, 1, 0.05))
    c.rounded_rect(16 * S, 300 * S, w - 32 * S, 164 * S, 14 * S, (1, 1, 1, 0.95))
    # A snake across the top of the card.
    for i in range(60):
        t = i / 59
        x = (30 + 300 * t) * S
        y = (80 + 26 * math.sin(t * 2 * math.pi * 1.3)) * S
        c.circle(x, y, (9 + 5 * t) * S, mix(rgb("#f6b93b"), rgb("#ff7a45"), (i % 3 == 0) * 0.7))
    hx, hy = 330 * S, (80 + 26 * math.sin(2 * math.pi * 1.3)) * S
    c.circle(hx + 4 * S, hy, 16 * S, rgb("#ff7a45"))
    c.circle(hx + 9 * S, hy - 6 * S, 4.5 * S, (1, 1, 1, 1))
    c.circle(hx + 9 * S, hy + 6 * S, 4.5 * S, (1, 1, 1, 1))
    c.circle(hx + 11 * S, hy - 6 * S, 2 * S, (0, 0, 0, 1))
    c.circle(hx + 11 * S, hy + 6 * S, 2 * S, (0, 0, 0, 1))
    save_2x(c, "share_card_bg")


# The platform sheet's buttons show their icon with the platform's name under it, in a strip
# 80 points high: the icon is ICON points across.
ICON = 42


def platform_icon(name, colours, glyph):
    """A round platform button of our own: a coloured disc with a simple white glyph."""
    size = ICON * S
    c = Canvas(size, size)
    m = size / 2
    u = S * ICON / 52  # pixels per unit of the glyphs, drawn on a 52-unit disc
    c.circle(m, m, m - 1 * u, linear(0, 0, colours[0], 0, size, colours[1]))
    glyph(c, m, u)
    save_2x(c, name)


def bubbles(c, m, u):
    c.circle(m - 5 * u, m - 3 * u, 11 * u, (1, 1, 1, 1))
    c.polygon([(m - 12 * u, m + 5 * u), (m - 15 * u, m + 12 * u), (m - 6 * u, m + 7 * u)], (1, 1, 1, 1))
    c.circle(m + 7 * u, m + 5 * u, 8.5 * u, (1, 1, 1, 0.85))


def aperture(c, m, u):
    c.ring(m, m, 12 * u, 3 * u, (1, 1, 1, 1))
    for k in range(6):
        a = k * math.pi / 3
        c.line(m + 4 * u * math.cos(a), m + 4 * u * math.sin(a), m + 12 * u * math.cos(a + 0.9),
               m + 12 * u * math.sin(a + 0.9), 2 * u, (1, 1, 1, 1))


def penguin(c, m, u):
    c.circle(m, m - 6 * u, 8 * u, (1, 1, 1, 1))
    c.rounded_rect(m - 9 * u, m - 3 * u, 18 * u, 17 * u, 8 * u, (1, 1, 1, 1))
    c.circle(m - 3 * u, m - 7 * u, 1.6 * u, (0.1, 0.2, 0.3, 1))
    c.circle(m + 3 * u, m - 7 * u, 1.6 * u, (0.1, 0.2, 0.3, 1))


def star(c, m, u):
    c.star(m, m + 1 * u, 13 * u, 5.5 * u, 5, (1, 1, 1, 1))


def eye(c, m, u):
    c.polygon([(m - 14 * u, m), (m, m - 9 * u), (m + 14 * u, m), (m, m + 9 * u)], (1, 1, 1, 1))
    c.circle(m, m, 4.5 * u, rgb("#e6162d"))
    c.circle(m + 1 * u, m - 1 * u, 1.6 * u, (1, 1, 1, 1))


def share_icon():
    """The picture of an invitation share: the app's snake coiled on green."""
    size = 120 * S
    c = Canvas(size, size)
    m = size / 2
    c.rounded_rect(0, 0, size, size, 26 * S, linear(0, 0, rgb("#2fbf71"), 0, size, rgb("#167a45")))
    for i in range(36, 0, -1):
        t = i / 36
        a = t * 3.2 * math.pi
        r = (8 + 34 * t) * S
        c.circle(m + r * math.cos(a), m + r * math.sin(a), (7 + 5 * (1 - t)) * S,
                 mix(rgb("#ffd45c"), rgb("#ff8a3d"), (i % 2) * 0.7))
    c.circle(m, m, 12 * S, rgb("#ff8a3d"))
    c.circle(m - 4 * S, m - 3 * S, 3 * S, (1, 1, 1, 1))
    c.circle(m + 4 * S, m - 3 * S, 3 * S, (1, 1, 1, 1))
    save_2x(c, "share_icon")


def main():
    ring()
    knob()
    boost()
    end_badge()
    card_bg()
    share_icon()
    platform_icon("share_wechat_session", (rgb("#5ee07a"), rgb("#1aad19")), bubbles)
    platform_icon("share_wechat_timeline", (rgb("#8be46c"), rgb("#2fa84f")), aperture)
    platform_icon("share_qq", (rgb("#5cc8ff"), rgb("#128fe0")), penguin)
    platform_icon("share_qzone", (rgb("#ffd45c"), rgb("#f5a623")), star)
    platform_icon("share_sina", (rgb("#ff7b6b"), rgb("#e6162d")), eye)


if __name__ == "__main__":
    main()
