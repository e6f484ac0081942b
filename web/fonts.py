#!/usr/bin/python3
"""Turns a PC ROM font of Debian's fonts-pc packages into the page's WOFF2.

The VGA showed its 400 text lines on a 4:3 monitor, so each of its pixels
was 1.2 times as tall as wide: the glyphs are stretched by that much. A row
of the terminal is then exactly 1.2 times the font size, and 80 columns by
25 (8x16 font) or 50 rows (8x8 font) make a 4:3 screen. The line metrics
say one font size, 0.1 of it less above and below than the glyphs reach:
the page sets the terminal's line height to make the row, and a line the
browser measures a pixel taller than the row would leave no room for that.
The baseline stays where the glyphs put it, as the line is centred.

usage: fonts.py IN.ttf OUT.woff2
"""
import sys

from fontTools.ttLib import TTFont

STRETCH = 1.2
# Taken off the stretched ascent and descent each, as a part of the em.
LINE_INSET = 0.1


def stretch(value):
    return int(round(value * STRETCH))


def main(src, dst):
    font = TTFont(src)
    glyf = font["glyf"]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        if glyph.isComposite():
            for component in glyph.components:
                component.y = stretch(component.y)
        elif glyph.numberOfContours > 0:
            glyph.coordinates.scale((1, STRETCH))
            glyph.coordinates.toInt()
        glyph.recalcBounds(glyf)
    head, hhea, os2 = font["head"], font["hhea"], font["OS/2"]
    head.yMin, head.yMax = stretch(head.yMin), stretch(head.yMax)
    inset = int(round(head.unitsPerEm * LINE_INSET))

    def above(value):
        return stretch(value) - inset

    def below(value):  # a descent, negative
        return stretch(value) + inset

    hhea.ascent, hhea.descent = above(hhea.ascent), below(hhea.descent)
    os2.sTypoAscender, os2.sTypoDescender = above(os2.sTypoAscender), below(os2.sTypoDescender)
    os2.usWinAscent, os2.usWinDescent = above(os2.usWinAscent), -below(-os2.usWinDescent)
    # Vertical metrics are of no use to a terminal.
    for table in ("vhea", "vmtx"):
        if table in font:
            del font[table]
    font.flavor = "woff2"
    font.save(dst)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
