#!/usr/bin/python3
"""Checks the cell comparison of scripts/picture_cells.py on made-up pictures.

Exits with 77 (skipped) when numpy or PIL is absent.
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))

try:
    import numpy
    from PIL import Image
    import picture_cells
except ImportError as error:
    print(f"skipped: {error} (python3-numpy, python3-pil)")
    sys.exit(77)


def white(width, height):
    return numpy.full((height, width), 255.0)


class CompareTest(unittest.TestCase):
    def test_figures_of_made_up_pages(self):
        # A 64 x 64 page has 64 cells; each case changes the drawn page.
        def black_cell(grey):
            grey[8:16, 16:24] = 0
            return grey

        def half_cell(grey):
            grey[0:8, 0:4] = 0  # mean 127.5: differs by more than 32
            return grey

        def faint_cell(grey):
            grey[0:8, 0:1] = 0  # one column of eight: mean 223.1, differs by 31.9
            return grey

        def one_dark_pixel_per_cell(grey):
            grey[::8, ::8] = 0  # every cell 4 darker: small mean, nothing over
            return grey

        cases = [
            ("same", lambda grey: grey, 0.0, 0.0, 0.0),
            ("black cell", black_cell, 255.0 / 64, 100.0 / 64, 100.0 / 64),
            ("half cell", half_cell, 127.5 / 64, 100.0 / 64, 100.0 / 64),
            ("faint cell", faint_cell, 31.875 / 64, 0.0, 0.0),
            ("a dot in every cell", one_dark_pixel_per_cell, 255.0 / 64, 0.0, 0.0),
        ]
        for name, change, diff, over, ink in cases:
            with self.subTest(name):
                figures = picture_cells.compare(white(64, 64), change(white(64, 64)))
                self.assertAlmostEqual(figures.diff, diff, places=6)
                self.assertAlmostEqual(figures.over, over, places=6)
                self.assertEqual(figures.ink_reference, 0.0)
                self.assertAlmostEqual(figures.ink_drawn, ink, places=6)
                self.assertFalse(figures.size_differs)

    def test_every_cell_counts_alike(self):
        # A page with one dark cell lost shows the same figure whether the
        # rest of the page holds ink (words) or not.
        empty = white(64, 64)
        empty[0:8, 0:8] = 0
        text = empty.copy()
        text[32:64, :] = 0
        empty_drawn = empty.copy()
        empty_drawn[0:8, 0:8] = 255
        text_drawn = text.copy()
        text_drawn[0:8, 0:8] = 255
        self.assertAlmostEqual(picture_cells.compare(empty, empty_drawn).diff,
                               picture_cells.compare(text, text_drawn).diff)
        self.assertAlmostEqual(picture_cells.compare(text, text_drawn).ink_reference, 100.0 * 33 / 64)

    def test_pages_are_aligned_at_their_top_left_corner(self):
        # A drawing two pixels short is the same page; one a cell wider shows
        # its extra white column as nothing lost but flags the size.
        reference = white(64, 64)
        reference[0:8, 0:8] = 0
        short = reference[:62, :62].copy()
        figures = picture_cells.compare(reference, short)
        self.assertEqual(figures.diff, 0.0)
        self.assertFalse(figures.size_differs)
        wide = numpy.full((64, 72), 255.0)
        wide[0:8, 0:8] = 0
        figures = picture_cells.compare(reference, wide)
        self.assertEqual(figures.diff, 0.0)
        self.assertTrue(figures.size_differs)
        # Content moved down by a cell is a difference in two cells.
        moved = white(64, 64)
        moved[8:16, 0:8] = 0
        figures = picture_cells.compare(reference, moved)
        self.assertAlmostEqual(figures.over, 200.0 / 64)
        # Sizes not a multiple of the cell are padded with white.
        odd = white(13, 9)
        odd[8, 12] = 0
        figures = picture_cells.compare(white(13, 9), odd)
        self.assertAlmostEqual(figures.diff, 255.0 / 64 / 4)

    def test_small_pages_are_drawn_at_a_higher_resolution(self):
        for side, dpi, expected in [(612, 72, 72), (256, 72, 72), (128, 72, 144), (32, 72, 576),
                                    (3.84, 72, 1200), (0, 72, 72)]:
            with self.subTest(side=side):
                self.assertEqual(picture_cells.resolution_for(side, dpi), expected)

    def test_pictures_are_read_as_grey_over_white(self):
        with tempfile.TemporaryDirectory() as folder:
            clear = os.path.join(folder, "clear.png")
            Image.new("RGBA", (16, 16), (0, 0, 0, 0)).save(clear)
            colour = os.path.join(folder, "colour.png")
            Image.new("RGB", (16, 16), (255, 0, 0)).save(colour)
            small = os.path.join(folder, "small.png")
            Image.new("L", (4, 4), 0).save(small)
            deep = os.path.join(folder, "deep.png")
            Image.fromarray(numpy.full((16, 16), 514, dtype=numpy.uint16)).save(deep)
            self.assertTrue((picture_cells.load_grey(deep) == 2).all())
            self.assertTrue(numpy.allclose(picture_cells.load_grey(deep, (8, 8)), 2))
            self.assertTrue((picture_cells.load_grey(clear) == 255).all())
            self.assertAlmostEqual(float(picture_cells.load_grey(colour)[0, 0]), 0.299 * 255)
            scaled = picture_cells.load_grey(small, (16, 8))
            self.assertEqual(scaled.shape, (8, 16))
            self.assertTrue((scaled == 0).all())

    def test_side_by_side_picture(self):
        reference = white(16, 16)
        drawn = white(16, 16)
        drawn[0:8, 0:8] = 0
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "pair.png")
            picture_cells.write_side_by_side(reference, drawn, path)
            with Image.open(path) as image:
                self.assertEqual(image.size, (16 * 3 + 12, 16))
                self.assertEqual(image.getpixel((16 * 2 + 12, 0)), (255, 0, 0))
                self.assertEqual(image.getpixel((16 * 2 + 12 + 8, 8)), (255, 255, 255))


if __name__ == "__main__":
    unittest.main()
