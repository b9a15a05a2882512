#!/usr/bin/env python3
"""Writes the text engine's fixture fonts (run from this folder).

squares.ttf: 1000 units per em, TrueType outlines. "A" is a square from
(100, 0) to (500, 700) with advance 600; "B" the same square with an
explicit closing segment; "H" lies wholly above 1.0 em; "o" is a square
from (50, 0) to (450, 500) with advance 500; space is empty.
squares.otf: the same glyphs with CFF outlines (contours wind the other way).
"""

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen

GLYPHS = [".notdef", "space", "A", "B", "H", "o"]
CMAP = {0x20: "space", 0x41: "A", 0x42: "B", 0x48: "H", 0x6F: "o"}
ADVANCES = {".notdef": 500, "space": 250, "A": 600, "B": 600, "H": 600, "o": 500}


def draw(pen, name):
    if name == "A" or name == ".notdef":
        pen.moveTo((100, 0))
        pen.lineTo((100, 700))
        pen.lineTo((500, 700))
        pen.lineTo((500, 0))
        pen.closePath()
    elif name == "B":
        pen.moveTo((100, 0))
        pen.lineTo((100, 700))
        pen.lineTo((500, 700))
        pen.lineTo((500, 0))
        pen.lineTo((100, 0))
        pen.closePath()
    elif name == "o":
        pen.moveTo((50, 0))
        pen.lineTo((50, 500))
        pen.lineTo((450, 500))
        pen.lineTo((450, 0))
        pen.closePath()
    elif name == "H":
        pen.moveTo((100, 1100))
        pen.lineTo((100, 1300))
        pen.lineTo((500, 1300))
        pen.lineTo((500, 1100))
        pen.closePath()


def names(fb, family):
    fb.setupNameTable({"familyName": family, "styleName": "Regular",
                       "psName": family.replace(" ", "") + "-Regular"})


def truetype():
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap(CMAP)
    glyphs = {}
    for name in GLYPHS:
        pen = TTGlyphPen(None)
        draw(pen, name)
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (ADVANCES[n], 100 if n != "space" else 0) for n in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    names(fb, "Squares Test")
    fb.setupOS2(usWeightClass=400)
    fb.setupPost()
    fb.save("squares.ttf")


def cff():
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap(CMAP)
    charstrings = {}
    for name in GLYPHS:
        pen = T2CharStringPen(ADVANCES[name], None)
        draw(pen, name)
        charstrings[name] = pen.getCharString()
    fb.setupCFF("SquaresCffTest-Regular", {"FullName": "Squares Cff Test"}, charstrings, {})
    fb.setupHorizontalMetrics({n: (ADVANCES[n], 100 if n != "space" else 0) for n in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    names(fb, "Squares Cff Test")
    fb.setupOS2(usWeightClass=400)
    fb.setupPost()
    fb.save("squares.otf")


if __name__ == "__main__":
    truetype()
    cff()
