#!/usr/bin/python3
"""Writes psblend_table.txt, the expected results of the compositor's blend
formulas over edge rows, computed step by step in numpy float32 from the
formulas as written (never from the C++ code).

Run from this folder:  /usr/bin/python3 psblend_table.py > psblend_table.txt

Row format (one case per line, '#' lines are comments):
  op mode depth  B.r B.g B.b B.a  S.r S.g S.b S.a  opacity fill gamma  R.r R.g R.b R.a
op: c composite, g composite_gamma, f composite_fill; mode: the blend mode's
index; depth: U8, U16 or F32 (F32 runs with HDR set). Floats are the hex bit
patterns of 32-bit IEEE values.
"""

import sys

import numpy as np

F = np.float32
ZERO = F(0.0)
ONE = F(1.0)
HALF = F(0.5)
TWO = F(2.0)
MAXF = F(3.4028235e38)

MODES = [
    "PassThrough", "Normal", "Dissolve", "Darken", "Multiply", "ColorBurn", "LinearBurn",
    "DarkerColor", "Lighten", "Screen", "ColorDodge", "LinearDodge", "LighterColor", "Overlay",
    "SoftLight", "HardLight", "VividLight", "LinearLight", "PinLight", "HardMix", "Difference",
    "Exclusion", "Subtract", "Divide", "Hue", "Saturation", "Color", "Luminosity", "Reflect",
    "Glow", "Negation", "Xor", "PaintNetColorBurn", "PaintNetColorDodge",
]
M = {name: i for i, name in enumerate(MODES)}
WHOLE = {"DarkerColor", "LighterColor", "Hue", "Saturation", "Color", "Luminosity"}
FILL_SPECIAL = {"ColorBurn", "LinearBurn", "ColorDodge", "LinearDodge", "VividLight",
                "LinearLight", "HardMix", "Difference"}


def fmin(a, b):
    return np.fmin(F(a), F(b))


def fmax(a, b):
    return np.fmax(F(a), F(b))


# ---- Per-channel and whole-colour formulas of the colour library ----------

def to8(x):
    v = fmin(ONE, fmax(ZERO, x)) * F(255.0)
    r = np.trunc(v)
    if v - r >= HALF:
        r = r + ONE
    return int(r)


def channel(mode, b, s, ceiling):
    b = F(b)
    s = F(s)
    if mode in ("PassThrough", "Normal", "Dissolve") or mode in WHOLE:
        return s
    if mode == "Darken":
        return fmin(b, s)
    if mode == "Multiply":
        return b * s
    if mode == "ColorBurn":
        if b >= ONE:
            return ONE
        if s <= ZERO:
            return ZERO
        return ONE - fmin(ONE, (ONE - b) / s)
    if mode == "LinearBurn":
        return fmax(ZERO, b + s - ONE)
    if mode == "Lighten":
        return fmax(b, s)
    if mode == "Screen":
        return b + s - b * s
    if mode == "ColorDodge":
        if b <= ZERO:
            return ZERO
        if s >= ONE:
            return ONE
        return fmin(ONE, b / (ONE - s))
    if mode == "LinearDodge":
        return fmin(b + s, ceiling)
    if mode == "Overlay":
        if b <= HALF:
            return TWO * b * s
        t = TWO * b - ONE
        return s + t - t * s
    if mode == "SoftLight":
        if s <= HALF:
            return (ONE - TWO * s) * (b * b) + TWO * b * s
        return (TWO * s - ONE) * np.sqrt(fmax(b, ZERO)) + TWO * b * (ONE - s)
    if mode == "HardLight":
        if s <= HALF:
            return TWO * b * s
        t = TWO * s - ONE
        return b + t - t * b
    if mode == "VividLight":
        if s <= ZERO:
            return ZERO
        if s >= ONE:
            return ONE
        if s <= HALF:
            return channel("ColorBurn", b, TWO * s, ceiling)
        return channel("ColorDodge", b, TWO * (s - HALF), ceiling)
    if mode == "LinearLight":
        return fmin(ONE, fmax(ZERO, b + TWO * s - ONE))
    if mode == "PinLight":
        if s <= HALF:
            return fmin(b, TWO * s)
        return fmax(b, TWO * s - ONE)
    if mode == "HardMix":
        return hard_mix(b, s)
    if mode == "Difference":
        return np.abs(b - s)
    if mode == "Exclusion":
        return b + s - TWO * b * s
    if mode == "Subtract":
        return fmax(ZERO, b - s)
    if mode == "Divide":
        if s <= ZERO:
            return ONE if b > ZERO else ZERO
        return fmin(b / s, ceiling)
    if mode == "Reflect":
        if s >= ONE:
            return ONE
        return fmin(ONE, b * b / (ONE - s))
    if mode == "Glow":
        if b >= ONE:
            return ONE
        return fmin(ONE, s * s / (ONE - b))
    if mode == "Negation":
        return ONE - np.abs(ONE - b - s)
    if mode == "Xor":
        return F(to8(b) ^ to8(s)) / F(255.0)
    if mode == "PaintNetColorBurn":
        if s <= ZERO:
            return ZERO
        return fmax(ZERO, ONE - (ONE - b) / s)
    if mode == "PaintNetColorDodge":
        if s >= ONE:
            return ONE
        return fmin(ONE, b / (ONE - s))
    raise ValueError(mode)


def lum(c):
    return (F(0.3) * c[0] + F(0.59) * c[1]) + F(0.11) * c[2]


def sat(c):
    return fmax(fmax(c[0], c[1]), c[2]) - fmin(fmin(c[0], c[1]), c[2])


def set_sat(c, s):
    if c[0] <= c[1]:
        lo, hi = 0, 1
    else:
        lo, hi = 1, 0
    if c[2] < c[hi]:
        mx = hi
        if c[2] < c[lo]:
            mn, md = 2, lo
        else:
            mn, md = lo, 2
    else:
        mx, mn, md = 2, lo, hi
    out = [ZERO, ZERO, ZERO]
    if c[mx] > c[mn]:
        out[md] = (c[md] - c[mn]) * s / (c[mx] - c[mn])
        out[mx] = F(s)
    return out


def set_lum_within(c, l, white):
    d = F(l) - lum(c)
    c = [c[0] + d, c[1] + d, c[2] + d]
    L = lum(c)
    n = fmin(fmin(c[0], c[1]), c[2])
    x = fmax(fmax(c[0], c[1]), c[2])
    if n < ZERO:
        if L > ZERO and L - n > ZERO:
            c = [L + (v - L) * L / (L - n) for v in c]
        else:
            c = [L, L, L]
    if x > white:
        if white > L and x - L > ZERO:
            c = [L + (v - L) * (white - L) / (x - L) for v in c]
        else:
            c = [L, L, L]
    return c


def blend_rgb_within(mode, cb, cs, white):
    if mode == "DarkerColor":
        return cs if lum(cb) > lum(cs) else cb
    if mode == "LighterColor":
        return cs if lum(cs) > lum(cb) else cb
    if mode == "Hue":
        return set_lum_within(set_sat(cs, sat(cb)), lum(cb), white)
    if mode == "Saturation":
        return set_lum_within(set_sat(cb, sat(cs)), lum(cb), white)
    if mode == "Color":
        return set_lum_within(cs, lum(cb), white)
    if mode == "Luminosity":
        return set_lum_within(cb, lum(cs), white)
    return [channel(mode, cb[i], cs[i], ONE) for i in range(3)]


# ---- The compositor's blend formulas -------------------------------------

def color_burn(b, s):
    if b >= F(0.9999):
        return ONE
    if s <= ZERO:
        return ZERO
    return ONE - fmin(ONE, (ONE - b) / s)


def color_dodge(b, s):
    if b <= F(0.0001):
        return ZERO
    if s >= ONE:
        return ONE
    return fmin(ONE, b / (ONE - s))


def vivid_light(b, s):
    if s <= HALF:
        if s <= ZERO:
            return ZERO
        return ONE - fmin(ONE, (ONE - b) / (TWO * s))
    if s >= ONE:
        return ONE
    return fmin(ONE, b / (TWO * (ONE - s)))


def hard_mix(b, s):
    if s <= HALF:
        if b >= F(0.9999):
            v = ONE
        elif s <= ZERO:
            v = ZERO
        else:
            v = ONE - fmin(ONE, (ONE - b) / (TWO * s))
    else:
        if b <= F(0.0001):
            v = ZERO
        elif s >= ONE:
            v = ONE
        else:
            v = fmin(ONE, b / (TWO * (ONE - s)))
    return ONE if v >= F(0.499999) else ZERO


GUARDED = {"ColorBurn": color_burn, "ColorDodge": color_dodge, "VividLight": vivid_light,
           "HardMix": hard_mix}


def blend_rgb(mode, b, s, hdr):
    if mode in GUARDED:
        return [GUARDED[mode](F(b[i]), F(s[i])) for i in range(3)]
    if not hdr:
        return blend_rgb_within(mode, b, s, ONE)
    if mode in WHOLE:
        return blend_rgb_within(mode, b, s, MAXF)
    return [channel(mode, b[i], s[i], MAXF) for i in range(3)]


def clamp01(v):
    v = F(v)
    if not v > ZERO:
        return ZERO
    return v if v < ONE else ONE


def blend_rgb_fill(mode, b, s, fill, hdr):
    f = clamp01(fill)
    if f >= ONE:
        return blend_rgb(mode, b, s, hdr)
    if mode in ("ColorBurn", "LinearBurn"):
        s = [f * (v - ONE) + ONE for v in s]
    elif mode in ("ColorDodge", "LinearDodge", "Difference"):
        s = [f * v for v in s]
    elif mode in ("VividLight", "LinearLight"):
        s = [f * (v - HALF) + HALF for v in s]
    elif mode == "HardMix":
        return [clamp01((b[i] - f * (ONE - s[i])) / (ONE - f)) for i in range(3)]
    return blend_rgb(mode, b, s, hdr)


def composite(mode, B, S, o, hdr):
    a_s = F(o) * S[3]
    if a_s <= ZERO:
        return list(B)
    a_b = B[3]
    k = (ONE - a_s) * a_b
    a_o = a_s + k
    if mode == "Normal":
        if a_o <= ZERO:
            return [ZERO] * 4
        inv = ONE / a_o
        return [(S[i] * a_s + B[i] * k) * inv for i in range(3)] + [a_o]
    X = blend_rgb(mode, B[:3], S[:3], hdr)
    if a_o <= ZERO:
        return [ZERO] * 4
    return [(a_s * a_b * X[i] + a_s * (ONE - a_b) * S[i] + k * B[i]) / a_o
            for i in range(3)] + [a_o]


def text_encode(c, inv_gamma):
    c = F(c)
    if not c > ZERO:
        c = ZERO
    lin = np.power((c + F(0.055)) / F(1.055), F(2.4)) if c > F(0.04045) else c / F(12.92)
    return np.power(lin, inv_gamma)


def text_decode(m, gamma):
    v = np.power(m, gamma)
    if v <= F(0.0031308):
        return v * F(12.92)
    return F(1.055) * np.power(v, F(0.41666666)) - F(0.055)


def gamma_mix(B, S, X, wb, ws, wx, gamma, a_o):
    inv = ONE / gamma
    out = []
    for i in range(3):
        m = wb * text_encode(B[i], inv) + ws * text_encode(S[i], inv) + wx * text_encode(X[i], inv)
        out.append(text_decode(fmax(ZERO, m), gamma))
    return out + [a_o]


def composite_gamma(mode, B, S, o, gamma, hdr):
    if gamma == ONE:
        return composite(mode, B, S, o, hdr)
    a_s = F(o) * S[3]
    if a_s <= ZERO:
        return list(B)
    a_b = B[3]
    k = (ONE - a_s) * a_b
    a_o = a_s + k
    if a_o <= ZERO:
        return [ZERO] * 4
    X = blend_rgb(mode, B[:3], S[:3], hdr)
    wb = k / a_o
    ws = (ONE - a_b) * a_s / a_o
    wx = a_b * a_s / a_o
    return gamma_mix(B, S, X, wb, ws, wx, gamma, a_o)


def composite_fill(mode, B, S, o, fill, gamma, hdr):
    if fill >= ONE or mode not in FILL_SPECIAL:
        return composite_gamma(mode, B, S, F(o) * clamp01(fill), gamma, hdr)
    a_s = F(o) * S[3]
    if a_s <= ZERO:
        return list(B)
    a_b = B[3]
    f = clamp01(fill)
    e = (ONE - a_b) * f * a_s
    a_o = a_b + e
    if a_o <= ZERO:
        return [ZERO] * 4
    X = blend_rgb_fill(mode, B[:3], S[:3], fill, hdr)
    wx = a_b * a_s / a_o
    wb = (ONE - a_s) * a_b / a_o
    ws = e / a_o
    if gamma == ONE:
        return [wx * X[i] + wb * B[i] + ws * S[i] for i in range(3)] + [a_o]
    return gamma_mix(B, S, X, wb, ws, wx, gamma, a_o)


# ---- Cases ----------------------------------------------------------------

def q(k, levels):
    return F(k) / F(levels)


HM = F(0.499999)  # Hard Mix's threshold, 0.49999899
VALUES = {
    "U8": [q(k, 255) for k in (0, 1, 127, 128, 254, 255)] + [HM, np.nextafter(HM, ZERO)],
    "U16": [q(k, 65535) for k in (0, 6, 7, 32768, 65528, 65529, 65535)] + [HALF],
    "F32": [ZERO, F(0.25), F(0.8), ONE, F(1.3), F(0.9999), F(0.99995), F(0.0001), F(0.00005)],
}
# (backdrop alpha, source alpha) cycled through the rows.
ALPHAS = [(ONE, ONE), (HALF, F(0.75)), (ZERO, ONE), (ONE, ZERO), (F(0.3), F(0.6))]
# (op, opacity, fill, gamma) cycled through the rows.
OPS = [("c", ONE, ONE, ONE), ("c", F(0.6), ONE, ONE), ("f", ONE, ZERO, ONE),
       ("f", F(0.8), HALF, ONE), ("g", ONE, ONE, F(1.0001)), ("f", ONE, F(0.25), F(1.45)),
       ("g", F(0.7), ONE, F(1.45)), ("f", F(0.9), F(0.999), ONE)]


def hexf(v):
    return format(int(np.array(F(v), dtype=np.float32).view(np.uint32)), "08x")


def run(op, mode, depth, B, S, o, fill, gamma):
    hdr = depth == "F32"
    if op == "c":
        return composite(mode, B, S, o, hdr)
    if op == "g":
        return composite_gamma(mode, B, S, o, gamma, hdr)
    return composite_fill(mode, B, S, o, fill, gamma, hdr)


def row(op, mode, depth, B, S, o, fill, gamma):
    R = run(op, mode, depth, B, S, o, fill, gamma)
    words = [op, str(M[mode]), depth] + [hexf(v) for v in list(B) + list(S) + [o, fill, gamma] + R]
    return " ".join(words)


def main():
    out = sys.stdout
    out.write("# generated by psblend_table.py; do not edit\n")
    out.write("# op mode depth B(4) S(4) opacity fill gamma result(4), floats as hex bits\n")
    with np.errstate(all="ignore"):
        # Named edge rows first.
        grey = [F(0.123), F(0.456), F(0.789), ZERO]
        for mode in MODES:
            for depth in ("U8", "F32"):
                # Zero coverage leaves the backdrop bit for bit.
                out.write(row("c", mode, depth, grey, [ONE, HALF, ZERO, ZERO], ONE, ONE, ONE) + "\n")
                out.write(row("f", mode, depth, [F(0.2), F(0.4), F(0.6), ONE],
                              [ONE, HALF, ZERO, ONE], ZERO, ONE, ONE) + "\n")
        for mode in sorted(FILL_SPECIAL):
            for B in ([F(0.2), F(0.5), F(0.9), ONE], [F(0.2), F(0.5), F(0.9), ZERO]):
                out.write(row("f", mode, "U8", B, [F(0.7), F(0.3), ONE, ONE], ONE, ZERO, ONE) + "\n")
                out.write(row("f", mode, "U8", B, [F(0.7), F(0.3), ONE, ONE], ONE, HALF, ONE) + "\n")
        for depth in ("U8", "U16", "F32"):
            out.write(row("c", "LinearDodge", depth, [F(0.8), F(0.8), F(0.8), ONE],
                          [HALF, HALF, HALF, ONE], ONE, ONE, ONE) + "\n")
        for gamma in (ONE, F(1.0001)):
            out.write(row("g", "Normal", "U8", [F(0.2), F(0.6), ONE, ONE],
                          [ONE, F(0.1), ZERO, HALF], ONE, ONE, gamma) + "\n")
        hm = F(0.499999)
        for b in (hm, np.nextafter(hm, ZERO), HALF):
            out.write(row("c", "HardMix", "U8", [b, b, b, ONE], [HALF, HALF, HALF, ONE],
                          ONE, ONE, ONE) + "\n")
        # Edge grids: channel 0 of the rows walks every (backdrop, source)
        # pair of the depth's values; the other channels are rotated.
        n_row = 0
        for depth in ("U8", "U16", "F32"):
            vals = VALUES[depth]
            n = len(vals)
            for mode in MODES:
                for i in range(n):
                    for j in range(n):
                        ab, as_ = ALPHAS[n_row % len(ALPHAS)]
                        op, o, fill, gamma = OPS[(n_row // len(ALPHAS)) % len(OPS)]
                        n_row += 1
                        B = [vals[i], vals[(i + 3) % n], vals[(i + 7) % n], ab]
                        S = [vals[j], vals[(j + 5) % n], vals[(j + 2) % n], as_]
                        out.write(row(op, mode, depth, B, S, o, fill, gamma) + "\n")


if __name__ == "__main__":
    main()
