#!/usr/bin/env python3
"""Draws the default theme's launcher and game art with ImageMagick.

The pictures are generated, not drawn by hand: a night sky with a moon, layered
mountain ridges with a pagoda, mist, a gold-framed panel for the login page,
the brand mark and the caption buttons (window buttons, sound, muted, screenshot)
in their normal, hot and pushed states. Each picture also comes at twice the
size, NAME@2x.png beside NAME.png, drawn at that size (not scaled up), which the
client paints on a desktop at scale 2.
The output is deterministic (fixed seeds) and committed under
resources/themes/default/; run this again after changing it:

    scripts/gen-skin-art.py            (needs ImageMagick's `convert` and fonts-noto-cjk)
"""
import math
import os
import random
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
THEME = os.path.join(ROOT, "resources", "themes", "default")
CEF = os.path.join(THEME, "cef", "images")
PUBLIC = os.path.join(THEME, "public", "button")
SERIF = "Noto-Serif-CJK-SC-Bold"

GOLD = "#E8B04B"
SPEAKER = "polygon 7.5,12.5 10.5,12.5 14.5,9 14.5,21 10.5,17.5 7.5,17.5"


def run(args):
    subprocess.run(["convert", *args], check=True)


def draw(size, mvg, out, background="none", extra=(), s=1):
    """Renders one MVG drawing onto a fresh canvas; s scales the canvas and the drawing."""
    run(["-size", scaled(size, s), f"xc:{background}", "-draw", scaled_mvg(mvg, s), *extra, "-depth", "8", out])


def scaled(size, s):
    """"WxH" at scale s."""
    w, h = size.split("x")
    return f"{int(w) * s}x{int(h) * s}"


def scaled_mvg(mvg, s):
    """An MVG drawing in the same coordinates drawn s times larger (strokes too)."""
    if s == 1:
        return mvg
    # ImageMagick refuses a polyline under a transform; the same open path it takes.
    mvg = re.sub(r"polyline ((?:[\d.]+,[\d.]+ ?)+)",
                 lambda m: "path 'M " + " L ".join(m.group(1).split()) + "' ", mvg)
    return f"scale {s},{s}\n" + mvg


def twin(path, s):
    """NAME.png, or its high-resolution twin NAME@2x.png."""
    return path if s == 1 else path[: -len(".png")] + f"@{s}x.png"


def ridge_height(x, base, amplitude, seed):
    rnd = random.Random(seed)
    waves = [(rnd.uniform(60, 260), rnd.uniform(0, 6.3), rnd.uniform(0.3, 1.0)) for _ in range(4)]
    return base - amplitude * sum(w * math.sin(x / p + ph) for p, ph, w in waves) / len(waves)


def ridge(width, height, base, amplitude, seed, step=8):
    """A closed polygon of a mountain ridge from sums of sines."""
    points = [f"{x},{ridge_height(x, base, amplitude, seed):.1f}" for x in range(0, width + step, step)]
    return "polygon " + " ".join(points + [f"{width},{height}", f"0,{height}"])


def launcher_background(out, s=1):
    w, h = 1000, 640
    rnd = random.Random(7)
    sky = os.path.join(tempfile.gettempdir(), "morvane_sky.png")
    run(["-size", f"{w * s}x{h * s}", "gradient:#070b1a-#3a2430", sky])
    stars = "".join(
        f"fill rgba(255,243,214,{rnd.uniform(0.25, 0.9):.2f}) circle {x},{y} {x + r},{y}\n"
        for x, y, r in ((rnd.randint(0, w), rnd.randint(40, 330), rnd.choice([0.6, 0.8, 1.2])) for _ in range(170))
    )
    mist = os.path.join(tempfile.gettempdir(), "morvane_mist.png")
    draw(f"{w}x{h}", "fill rgba(232,176,75,0.16) ellipse 260,500 380,40 0,360\n"
         "fill rgba(200,190,230,0.07) ellipse 700,560 520,50 0,360\n", mist, extra=("-blur", f"0x{30 * s}"), s=s)
    glow = os.path.join(tempfile.gettempdir(), "morvane_glow.png")
    draw(f"{w}x{h}", "fill rgba(246,227,168,0.55) circle 330,120 330,215\n", glow, extra=("-blur", f"0x{40 * s}"),
         s=s)
    pagoda = []
    px = 330
    py = int(ridge_height(px, 430, 80, 1)) + 6  # the pagoda stands on the far ridge
    for i in range(6):
        half = 30 - i * 4
        top = py - (i + 1) * 22
        pagoda.append(f"polygon {px - half - 10},{top + 14} {px + half + 10},{top + 14} {px + half},{top + 6} "
                      f"{px - half},{top + 6}")
        pagoda.append(f"rectangle {px - half + 6},{top + 14} {px + half - 6},{top + 22}")
    pagoda.append(f"polygon {px - 3},{py - 132} {px + 3},{py - 132} {px},{py - 160}")
    scene = (
        stars
        + "fill #f6e3a8 circle 330,120 330,160\n"
        + "fill #2e2a4a " + ridge(w, h, 430, 80, 1) + "\n"
        + "fill #2e2a4a " + "\n".join(pagoda) + "\n"
        + "fill #221f3a " + ridge(w, h, 480, 60, 2) + "\n"
        + "fill #17152a " + ridge(w, h, 540, 50, 3) + "\n"
        + "fill #0c0b17 " + ridge(w, h, 600, 30, 4) + "\n"
    )
    try:
        run([sky, glow, "-compose", "screen", "-composite", "-draw", scaled_mvg(scene, s), mist, "-compose", "over",
             "-composite",
             # Darken the band behind the login page so its edge blends into the art.
             "(", "-size", f"{w * s}x{h * s}", "xc:none", "-fill", "rgba(8,10,18,0.55)", "-draw",
             scaled_mvg("roundrectangle 400,120 990,610 10,10", s), "-blur", f"0x{12 * s}", ")", "-compose", "over",
             "-composite",
             # The caption band: darker glass with a gold hairline under it (whole pixels at every scale).
             "-fill", "rgba(6,8,14,0.62)", "-draw", f"rectangle 0,0 {1000 * s - 1},{40 * s - 1}",
             "-fill", "rgba(232,176,75,0.45)", "-draw", f"rectangle 0,{40 * s} {1000 * s - 1},{41 * s - 1}",
             "-depth", "8", out])
    finally:
        for p in (sky, mist, glow):
            os.unlink(p)


def login_frame(out, s=1):
    # A gold frame drawn around the login page's 560x460 place, 10 px wide each side.
    draw("580x480", f"fill none stroke {GOLD} stroke-width 1.5 roundrectangle 4,4 575,475 8,8\n"
         "stroke rgba(232,176,75,0.35) stroke-width 1 roundrectangle 8,8 571,471 6,6\n"
         f"fill {GOLD} stroke none polygon 0,20 0,0 20,0 20,3 3,3 3,20\n"
         "polygon 580,20 580,0 560,0 560,3 577,3 577,20\n"
         "polygon 0,460 0,480 20,480 20,477 3,477 3,460\n"
         "polygon 580,460 580,480 560,480 560,477 577,477 577,460\n", out, s=s)


def brand(out, s=1, base=None):
    # A twin is exactly s times the size of the picture it doubles (base), whatever the font's rounding.
    fit = ()
    if base:
        w, h = subprocess.run(["identify", "-format", "%w %h", base], check=True, capture_output=True,
                              text=True).stdout.split()
        fit = ("-gravity", "center", "-extent", f"{int(w) * s}x{int(h) * s}")
    run(["-background", "none", "-font", SERIF, "-pointsize", str(64 * s), "-fill", GOLD, "label:墨梵",
         "(", "+clone", "-background", "black", "-shadow", f"70x{4 * s}+0+{3 * s}", ")", "+swap",
         "-background", "none", "-layers", "merge", "+repage", *fit, "-depth", "8", out])


def caption_buttons(s=1):
    os.makedirs(PUBLIC, exist_ok=True)
    states = {
        "normal": ("none", "#E8E2D4"),
        "hot": ("rgba(255,255,255,0.14)", GOLD),
        "pushed": ("rgba(0,0,0,0.35)", "#C9932F"),
    }
    glyphs = {
        "close": "line 10,10 20,20 line 20,10 10,20",
        "min": "line 9,15.5 21,15.5",
        "max": "rectangle 9.5,9.5 20.5,20.5",
        "restore": "rectangle 9.5,12.5 17.5,20.5 line 12.5,9.5 20.5,9.5 line 20.5,9.5 20.5,17.5",
        "menu": "line 9,10.5 21,10.5 line 9,15.5 21,15.5 line 9,20.5 21,20.5",
        # A speaker with its sound waves (sound plays; clicking mutes), the
        # same speaker struck out (muted), and a camera (screenshot).
        "sound": SPEAKER + " path 'M 18.5,12.5 Q 20.5,15 18.5,17.5' path 'M 20.5,10 Q 24.5,15 20.5,20'",
        "muted": SPEAKER + " line 19,12.5 23.5,17.5 line 23.5,12.5 19,17.5",
        "shot": "roundrectangle 7.5,11.5 22.5,21.5 1.5,1.5 circle 15,16.5 15,19.3 "
                "polyline 11.5,11.5 13,9.5 17,9.5 18.5,11.5",
    }
    for name, glyph in glyphs.items():
        for state, (bk, fg) in states.items():
            if name == "close" and state != "normal":
                bk = "rgba(224,75,75,0.85)" if state == "hot" else "rgba(170,50,50,0.95)"
                fg = "#FFFFFF"
            draw("30x30", f"fill {bk} stroke none roundrectangle 0,0 29,29 4,4\n"
                 f"fill none stroke {fg} stroke-width 1.6 stroke-linecap round {glyph}\n",
                 twin(os.path.join(PUBLIC, f"btn_{name}_{state}.png"), s), s=s)


def caption_strip(out, s=1):
    # The game window's caption: dark leather with a gold hairline at the bottom.
    run(["-size", f"{64 * s}x{36 * s}", "gradient:#2a2014-#15110b", "-fill", GOLD, "-draw",
         f"rectangle 0,{35 * s} {64 * s - 1},{36 * s - 1}", "-depth", "8", out])


def launcher_menu(out, s=1):
    # The launcher's drop-down menu: the caption's dark leather, a gold hairline
    # frame and a soft shadow line at the bottom.
    run(["-size", f"{190 * s}x{92 * s}", "gradient:#2a2014-#15110b",
         "-fill", "none", "-stroke", GOLD, "-strokewidth", str(s), "-draw",
         scaled_mvg("roundrectangle 0.5,0.5 189.5,91.5 4,4", s) if s == 1 else
         f"roundrectangle {s / 2},{s / 2} {190 * s - s / 2},{92 * s - s / 2} {4 * s},{4 * s}",
         "-depth", "8", out])


def main():
    os.makedirs(CEF, exist_ok=True)
    for s in (1, 2):
        launcher_background(twin(os.path.join(CEF, "launcher_bk.png"), s), s)
        login_frame(twin(os.path.join(CEF, "login_frame.png"), s), s)
        brand(twin(os.path.join(CEF, "brand.png"), s), s, None if s == 1 else os.path.join(CEF, "brand.png"))
        caption_strip(twin(os.path.join(CEF, "caption_bk.png"), s), s)
        launcher_menu(twin(os.path.join(CEF, "menu_bk.png"), s), s)
        caption_buttons(s)
    print("skin art written under", THEME)


if __name__ == "__main__":
    sys.exit(main())
