#!/usr/bin/python3
"""Turns the povray renders into the three pictures of each tube.

    post.py [--scale 2] RENDER_DIR OUTPUT_DIR STEM...

RENDER_DIR holds STEM_0.png (cold) and STEM_1.png (lit) for every stem.
Writes tube_STEM_dark.png, tube_STEM_lit.png and tube_STEM_bloom.png and
checks them the way the component relies on them. With --scale 2 the renders
are 520 x 680, every blur radius doubles so the pictures match the 1x set
scaled up, and the files are named tube_STEM_ROLE_2x.png.
"""

import sys

import numpy as np
from PIL import Image

BASE_WIDTH, BASE_HEIGHT = 260, 340
SCALE = 1
WIDTH, HEIGHT = BASE_WIDTH, BASE_HEIGHT

# Where the component centres its glow, as fractions of width and height.
GLOW_CENTRES = {
    "300b": (0.498, 0.587),
    "el34": (0.495, 0.43),
    "kt88": (0.496, 0.531),
    "12ax7": (0.5, 0.577),
    "2a3": (0.507, 0.467),
    "6l6gc": (0.496, 0.546),
    "6sn7": (0.505, 0.43),
}

# Share of bloom pixels left fully transparent: the glow hugs the hot parts.
BLOOM_CLEAR_SHARE = 0.95
BLOOM_PEAK_ALPHA = 0.84


def load(path):
    image = Image.open(path).convert("RGBA")
    if image.size != (WIDTH, HEIGHT):
        raise SystemExit(f"{path}: {image.size}, expected {WIDTH}x{HEIGHT}")
    return np.asarray(image).astype(np.float64) / 255.0


def save(path, rgba):
    data = np.clip(np.rint(rgba * 255.0), 0, 255).astype(np.uint8)
    Image.fromarray(data, "RGBA").save(path, optimize=True)


def gaussian_blur(plane, sigma):
    radius = int(3 * sigma)
    taps = np.exp(-0.5 * (np.arange(-radius, radius + 1) / sigma) ** 2)
    taps /= taps.sum()
    padded = np.pad(plane, radius, mode="constant")
    rows = np.apply_along_axis(lambda r: np.convolve(r, taps, mode="valid"), 1, padded)
    return np.apply_along_axis(lambda c: np.convolve(c, taps, mode="valid"), 0, rows)


def box_blur(plane, radius):
    padded = np.pad(plane, radius, mode="constant")
    summed = padded.cumsum(0).cumsum(1)
    summed = np.pad(summed, ((1, 0), (1, 0)))
    size = 2 * radius + 1
    total = (summed[size:, size:] - summed[:-size, size:]
             - summed[size:, :-size] + summed[:-size, :-size])
    return total / (size * size)


def glow_difference(dark, lit):
    """Luminance that lighting the heaters adds, premultiplied by alpha."""
    alpha = dark[..., 3:4]
    added = np.clip((lit[..., :3] - dark[..., :3]) * alpha, 0.0, None)
    return added @ np.array([0.2126, 0.7152, 0.0722])


def brightest_region(difference):
    """Centroid, as fractions, of the part of the box-blurred difference
    that reaches half its peak: the same measure the unit tests use."""
    smooth = box_blur(difference, 12 * SCALE)
    mask = smooth >= 0.5 * smooth.max()
    weights = smooth * mask
    ys, xs = np.mgrid[0:HEIGHT, 0:WIDTH]
    total = weights.sum()
    return ((xs * weights).sum() / total + 0.5) / WIDTH, ((ys * weights).sum() / total + 0.5) / HEIGHT


def make_bloom(difference):
    """A soft halo around the hot parts: a tight and a wide blur of the
    added light, cut at a level that leaves most of the picture clear, with
    colour running from red-orange at the rim to pale yellow at the core."""
    halo = (0.4 * gaussian_blur(difference, 7.0 * SCALE)
            + 0.6 * gaussian_blur(difference, 20.0 * SCALE))
    halo /= halo.max()
    cut = np.quantile(halo, BLOOM_CLEAR_SHARE)
    level = np.clip((halo - cut) / (1.0 - cut), 0.0, 1.0)
    alpha = BLOOM_PEAK_ALPHA * level ** 0.85
    rim = np.array([1.0, 0.38, 0.10])
    core = np.array([1.0, 0.86, 0.58])
    mix = np.clip(level, 0, 1)[..., None] ** 0.7
    colour = rim * (1 - mix) + core * mix
    return np.concatenate([colour, alpha[..., None]], axis=2)


def main():
    global SCALE, WIDTH, HEIGHT
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == "--scale":
        SCALE = int(args[1])
        args = args[2:]
    if SCALE not in (1, 2) or len(args) < 3:
        raise SystemExit(__doc__)
    WIDTH, HEIGHT = BASE_WIDTH * SCALE, BASE_HEIGHT * SCALE
    suffix = "" if SCALE == 1 else f"_{SCALE}x"
    render_dir, out_dir, stems = args[0], args[1], args[2:]
    worst = 0.0
    for stem in stems:
        dark = load(f"{render_dir}/{stem}_0.png")
        lit = load(f"{render_dir}/{stem}_1.png")
        # One silhouette for both: the lit picture is blended over the dark one.
        lit[..., 3] = dark[..., 3]
        dark_bytes = np.rint(dark * 255) / 255
        lit_bytes = np.rint(lit * 255) / 255
        difference = glow_difference(dark_bytes, lit_bytes)
        bloom = make_bloom(difference)

        save(f"{out_dir}/tube_{stem}_dark{suffix}.png", dark)
        save(f"{out_dir}/tube_{stem}_lit{suffix}.png", lit)
        save(f"{out_dir}/tube_{stem}_bloom{suffix}.png", bloom)

        clear = (np.rint(dark[..., 3] * 255) == 0).mean()
        bloom_alpha = np.rint(bloom[..., 3] * 255)
        bloom_clear = (bloom_alpha == 0).mean()
        fx, fy = brightest_region(difference)
        tx, ty = GLOW_CENTRES[stem]
        worst = max(worst, abs(fx - tx), abs(fy - ty))
        print(f"{stem:6} clear {clear:5.1%}  bloom clear {bloom_clear:5.1%} max alpha {int(bloom_alpha.max())}"
              f"  glow at ({fx:.3f}, {fy:.3f}) wanted ({tx:.3f}, {ty:.3f})")
    print(f"largest glow-centre error {worst:.3f} (allowed 0.08)")
    if worst > 0.08:
        raise SystemExit("a glow centre is off")


if __name__ == "__main__":
    main()
