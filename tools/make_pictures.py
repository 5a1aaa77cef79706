#!/usr/bin/python3
"""Draws the panel's screen pictures (800 x 480, 8-bit RGBA) into a folder.

    make_pictures.py OUTDIR

The meter faces are drawn from the same geometry the refresh uses for its needles: pivots
(210, 260) and (590, 260), needle radius 200 with a side offset of 15, and the angle
(0.24 - v * 0.48 / N) * 3.141692653 of a value v on a scale of full scale N. Every tick lies
on the very line a needle takes for its value. Everything is drawn four times larger and
scaled down, for smooth edges.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

W, H = 800, 480
S = 4  # supersampling factor

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
PARATYPE = "/usr/share/fonts/truetype/paratype/"
SANS = DEJAVU + "DejaVuSans.ttf"
SANS_BOLD = DEJAVU + "DejaVuSans-Bold.ttf"
PT_REGULAR = PARATYPE + "PTS55F.ttf"
PT_BOLD = PARATYPE + "PTS75F.ttf"

# Needle geometry of the refresh.
PIVOT_Y = 260
LEFT_X, RIGHT_X = 210, 590
RADIUS, SIDE = 200, 15
K_PI, K_HALF_PI = 3.141692653, 1.5708463265

# Meter positions of the SWR conversion table (SWR, position on a 60-step scale).
CONV_SWR = [(1.0, 0), (1.5, 11), (2, 20), (3, 30), (4, 36), (5, 40), (6, 43), (7, 45),
            (8, 47), (9, 48), (10, 50), (100, 60)]

# Colours.
PANEL_TOP = (22, 28, 36)
PANEL_BOTTOM = (10, 13, 18)
KEY_BAR = (12, 14, 17)
FACE_TOP = (247, 240, 222)
FACE_BOTTOM = (232, 221, 194)
INK = (34, 34, 38)
RED_ZONE = (200, 40, 30)
ORANGE = (250, 150, 0)
MUTED = (120, 132, 146)


def font(path, size):
    return ImageFont.truetype(path, size * S)


def sc(v):
    return int(round(v * S))


def angle(v, full_scale):
    return (0.24 - v * 0.48 / full_scale) * K_PI


def needle_point(cx, theta, s):
    """Point at fraction s of the way from the pivot to the needle tip for angle theta."""
    tip_x = cx - RADIUS * math.sin(theta) + SIDE * math.cos(theta + K_HALF_PI)
    tip_y = PIVOT_Y - RADIUS * math.cos(theta) + SIDE * math.sin(theta + K_HALF_PI)
    return cx + s * (tip_x - cx), PIVOT_Y + s * (tip_y - PIVOT_Y)


def canvas():
    img = Image.new("RGBA", (W * S, H * S), PANEL_BOTTOM + (255,))
    vertical_gradient(img, 0, H, PANEL_TOP, PANEL_BOTTOM)
    return img


def vertical_gradient(img, y0, y1, top, bottom, x0=0, x1=W):
    d = ImageDraw.Draw(img)
    for y in range(sc(y0), sc(y1)):
        t = (y - sc(y0)) / max(1, sc(y1) - sc(y0) - 1)
        c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        d.line([(sc(x0), y), (sc(x1) - 1, y)], fill=c + (255,))


def finish(img, path):
    small = img.resize((W, H), Image.LANCZOS).convert("RGBA")
    small.putalpha(255)
    small.save(path, "PNG", optimize=True)


def text_centered(d, xy, text, fnt, fill):
    d.text((sc(xy[0]), sc(xy[1])), text, font=fnt, fill=fill, anchor="mm")


def key_bar(img):
    """The soft-key bar's rows: plain and dark, the keys are drawn over them."""
    d = ImageDraw.Draw(img)
    d.rectangle([0, sc(420), sc(W), sc(H)], fill=KEY_BAR + (255,))
    d.line([(0, sc(419)), (sc(W), sc(419))], fill=(44, 52, 62, 255), width=S)


def status_area(img):
    """Rows 274-419: the status boxes, the hint line and the fault boxes sit on this."""
    vertical_gradient(img, 274, 420, (16, 20, 26), (12, 15, 20))
    d = ImageDraw.Draw(img)
    d.line([(sc(8), sc(274)), (sc(W - 8), sc(274))], fill=(44, 52, 62, 255), width=S)


def top_strip(img, model_text):
    """Rows 0-22: brand on the left; the clock is drawn on the right."""
    vertical_gradient(img, 0, 23, (30, 36, 46), (18, 22, 29))
    d = ImageDraw.Draw(img)
    d.line([(0, sc(23)), (sc(W), sc(23))], fill=(50, 58, 70, 255), width=S)
    d.text((sc(10), sc(11.5)), "ZIB YOP", font=font(PT_BOLD, 14), fill=ORANGE + (255,),
           anchor="lm")
    d.text((sc(72), sc(11.5)), model_text, font=font(PT_REGULAR, 13), fill=MUTED + (255,),
           anchor="lm")


def rounded_panel(img, box, radius, top, bottom, border):
    x0, y0, x1, y1 = box
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([sc(x0), sc(y0), sc(x1), sc(y1)], sc(radius),
                                           fill=255)
    fill = Image.new("RGBA", img.size)
    vertical_gradient(fill, y0, y1 + 1, top, bottom, x0, x1 + 1)
    # A soft shadow below the panel.
    shadow = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rounded_rectangle([sc(x0 + 2), sc(y0 + 4), sc(x1 + 2), sc(y1 + 4)],
                                             sc(radius), fill=(0, 0, 0, 150))
    shadow = shadow.filter(ImageFilter.GaussianBlur(sc(4)))
    img.alpha_composite(shadow)
    img.paste(fill, (0, 0), mask)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([sc(x0), sc(y0), sc(x1), sc(y1)], sc(radius), outline=border + (255,),
                        width=sc(2))


def scale_curve(cx, full_scale, v0, v1, s):
    steps = 120
    return [needle_point(cx, angle(v0 + (v1 - v0) * i / steps, full_scale), s)
            for i in range(steps + 1)]


def draw_band(d, cx, full_scale, v0, v1, s0, s1, fill):
    outer = scale_curve(cx, full_scale, v0, v1, s1)
    inner = scale_curve(cx, full_scale, v0, v1, s0)
    poly = outer + inner[::-1]
    d.polygon([(sc(x), sc(y)) for x, y in poly], fill=fill + (255,))


def draw_tick(d, cx, theta, s0, s1, width):
    a = needle_point(cx, theta, s0)
    b = needle_point(cx, theta, s1)
    d.line([(sc(a[0]), sc(a[1])), (sc(b[0]), sc(b[1]))], fill=INK + (255,), width=sc(width))


def meter(img, cx, full_scale, majors, minors, unit, red_from=None):
    """One meter face. majors: [(position, label)], minors: [position], on a 0..full_scale
    scale of needle positions."""
    rounded_panel(img, (cx - 186, 64, cx + 186, 270), 12, FACE_TOP, FACE_BOTTOM, (70, 64, 52))
    d = ImageDraw.Draw(img)
    arc_s = 0.90
    if red_from is not None:
        draw_band(d, cx, full_scale, red_from, full_scale, 0.86, arc_s, RED_ZONE)
    arc = scale_curve(cx, full_scale, 0, full_scale, arc_s)
    d.line([(sc(x), sc(y)) for x, y in arc], fill=INK + (255,), width=sc(1.6), joint="curve")
    for p in minors:
        draw_tick(d, cx, angle(p, full_scale), arc_s, 0.945, 1.2)
    number_font = font(SANS_BOLD, 14)
    for p, label in majors:
        draw_tick(d, cx, angle(p, full_scale), arc_s, 1.0, 2.0)
        x, y = needle_point(cx, angle(p, full_scale), 0.78)
        text_centered(d, (x, y), label, number_font, INK + (255,))
    # The scale's name, small, in the lower corner clear of the captions and the needle.
    d.text((sc(cx + 172), sc(258)), unit, font=font(PT_REGULAR, 13), fill=(120, 110, 90, 255),
           anchor="rs")
    # Needle hub.
    d.ellipse([sc(cx - 11), sc(PIVOT_Y - 11), sc(cx + 11), sc(PIVOT_Y + 11)],
              fill=(40, 40, 44, 255))
    d.ellipse([sc(cx - 5), sc(PIVOT_Y - 5), sc(cx + 5), sc(PIVOT_Y + 5)],
              fill=(90, 90, 96, 255))


def power_scale(full_scale):
    step = 10 if full_scale <= 60 else 20
    minor = 2 if full_scale <= 60 else 5
    majors = [(v, str(v)) for v in range(0, full_scale + 1, step)]
    minors = [v for v in range(0, full_scale + 1, minor) if v % step]
    return majors, minors


def swr_position(x):
    for k in range(1, len(CONV_SWR)):
        if CONV_SWR[k][0] > x:
            s0, p0 = CONV_SWR[k - 1]
            s1, p1 = CONV_SWR[k]
            return p0 + (p1 - p0) * (x - s0) / (s1 - s0)
    return 60


def frequency_window(img):
    """The frequency is written at (339, 52) in black: a small display window for it."""
    rounded_panel(img, (316, 28, 484, 58), 6, (236, 240, 232), (214, 222, 210), (60, 70, 64))


def meter_picture(path, forward_full, right):
    img = canvas()
    top_strip(img, "HF LINEAR  %d W" % forward_full)
    majors, minors = power_scale(forward_full)
    meter(img, LEFT_X, forward_full, majors, minors, "WATT")
    if right == "swr":
        labels = {1.0: "1", 1.5: "1.5", 2: "2", 3: "3", 5: "5", 10: "10", 100: "\u221e"}
        majors = [(swr_position(v), t) for v, t in labels.items()]
        minors = [swr_position(v) for v in (1.25, 1.75, 2.5, 4, 6, 7, 8, 9)]
        meter(img, RIGHT_X, 60, majors, minors, "SWR", red_from=30)
    else:
        majors, minors = power_scale(60)
        meter(img, RIGHT_X, 60, majors, minors, "WATT", red_from=30)
    frequency_window(img)
    status_area(img)
    key_bar(img)
    finish(img, path)


def spectrum_picture(path):
    img = canvas()
    top_strip(img, "BAND SCOPE")
    # Plot area of the band-scope: grid 70..758 x 60..230, labels left and below.
    vertical_gradient(img, 56, 234, (6, 10, 16), (10, 16, 24), 66, 762)
    d = ImageDraw.Draw(img)
    d.rectangle([sc(66), sc(56), sc(762), sc(234)], outline=(54, 64, 78, 255), width=S)
    status_area(img)
    key_bar(img)
    finish(img, path)


def page_picture(path, title, first_baseline, rows, divider_x=None, header_baseline=None):
    """A calm page for lines of text at baselines first_baseline + 22 * i."""
    img = canvas()
    vertical_gradient(img, 0, 30, (30, 36, 46), (18, 22, 29))
    d = ImageDraw.Draw(img)
    d.line([(0, sc(30)), (sc(W), sc(30))], fill=(50, 58, 70, 255), width=S)
    d.text((sc(10), sc(15)), "ZIB YOP", font=font(PT_BOLD, 16), fill=ORANGE + (255,),
           anchor="lm")
    if title:
        d.text((sc(W - 12), sc(15)), title, font=font(PT_REGULAR, 15), fill=MUTED + (255,),
               anchor="rm")
    for i in range(rows):
        if i % 2 == 0:
            base = first_baseline + 22 * i
            d.rectangle([sc(4), sc(base - 17), sc(W - 4), sc(base + 4)],
                        fill=(24, 30, 39, 255))
    if header_baseline is not None:
        d.rectangle([sc(4), sc(header_baseline - 19), sc(W - 4), sc(header_baseline + 5)],
                    fill=(32, 40, 52, 255))
        d.line([(sc(4), sc(header_baseline + 6)), (sc(W - 4), sc(header_baseline + 6))],
               fill=ORANGE + (255,), width=sc(1.5))
    if divider_x is not None:
        top = first_baseline - 17
        bottom = first_baseline + 22 * (rows - 1) + 4
        d.line([(sc(divider_x), sc(top)), (sc(divider_x), sc(bottom))],
               fill=(54, 64, 78, 255), width=S)
    key_bar(img)
    finish(img, path)


def splash_picture(path, model=None):
    img = Image.new("RGBA", (W * S, H * S), (8, 10, 14, 255))
    # A soft glow behind the name.
    glow = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(glow).ellipse([sc(130), sc(20), sc(670), sc(300)], fill=(36, 50, 68, 255))
    glow = glow.filter(ImageFilter.GaussianBlur(sc(60)))
    img.alpha_composite(glow)
    d = ImageDraw.Draw(img)
    name_font = font(PT_BOLD, 112)
    # The name in brushed steel: a vertical gradient seen through the letters.
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).text((sc(W / 2), sc(118)), "ZIB YOP", font=name_font, fill=255,
                              anchor="mm")
    steel = Image.new("RGBA", img.size)
    vertical_gradient(steel, 60, 180, (250, 252, 255), (150, 162, 178))
    img.paste(steel, (0, 0), mask)
    d.line([(sc(250), sc(184)), (sc(550), sc(184))], fill=ORANGE + (255,), width=sc(2))
    d.text((sc(W / 2), sc(208)), "HF LINEAR AMPLIFIER  \u00b7  AUTOMATIC ANTENNA TUNER",
           font=font(PT_REGULAR, 19), fill=(170, 180, 194, 255), anchor="mm")
    # The model badge, only on a picture shown for one model alone: the plain splash is also
    # the closing screen and the screen saver of both models.
    if model is not None:
        badge = "%d W" % model
        bf = font(PT_BOLD, 24)
        w = d.textlength(badge, font=bf) / S
        d.rounded_rectangle([sc(W / 2 - w / 2 - 16), sc(230), sc(W / 2 + w / 2 + 16), sc(262)],
                            sc(8), outline=ORANGE + (255,), width=sc(2))
        d.text((sc(W / 2), sc(246)), badge, font=bf, fill=ORANGE + (255,), anchor="mm")
    # Rows 270-420 stay dark and plain: the loading count and the messages are written there.
    finish(img, path)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_pictures.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    meter_picture(os.path.join(out, "img1.png"), 60, "reflected")
    meter_picture(os.path.join(out, "img1b.png"), 120, "reflected")
    meter_picture(os.path.join(out, "img3.png"), 60, "swr")
    meter_picture(os.path.join(out, "img3b.png"), 120, "swr")
    splash_picture(os.path.join(out, "start.png"))
    splash_picture(os.path.join(out, "start120.png"), 120)
    spectrum_picture(os.path.join(out, "m5a.png"))
    page_picture(os.path.join(out, "status.png"), "STATUS", 110, 12, divider_x=172)
    page_picture(os.path.join(out, "statusB.png"), None, 130, 13, header_baseline=100)


if __name__ == "__main__":
    main()
