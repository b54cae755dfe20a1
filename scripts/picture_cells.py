"""Compares two drawings of one page, cell by cell.

Both pictures are made grey (0.299 R + 0.587 G + 0.114 B over white where
they are transparent), aligned by their top-left corner, the corner of the
page box both were drawn from, and padded with white to the larger size and
to whole cells; a page drawn at the wrong size thus shows as a difference.
Each cell of CELL x CELL pixels is reduced to its mean. Per page:

  diff   the mean over the cells of the absolute difference of the two
         means, 0 to 255;
  over   the share (percent) of cells whose means differ by more than 32;
  ink    per side, the share (percent) of cells whose mean is darker than
         white by more than 32.

Used by picture-measure.py (PDF) and picture-check.py (the other readers).
Needs numpy and PIL (Debian's python3-numpy and python3-pil).
"""

import numpy
from PIL import Image

CELL = 8
THRESHOLD = 32
# A page whose longer side would be drawn shorter than this is drawn at a
# higher resolution, so that it spans enough cells to be compared.
SMALLEST_SIDE = 256
HIGHEST_RESOLUTION = 1200


def resolution_for(side_points, dpi):
    """The resolution at which a page of that longer side (points) is drawn:
    DPI, raised for a small page."""
    if side_points <= 0 or side_points * dpi / 72.0 >= SMALLEST_SIDE:
        return dpi
    return min(HIGHEST_RESOLUTION, round(SMALLEST_SIDE * 72.0 / side_points, 3))


def grey_of(image):
    """A PIL image as a float array of grey values, transparent parts white;
    16-bit grey is scaled to 8 bits."""
    if image.mode in ("I", "I;16", "I;16B", "I;16L"):
        values = numpy.asarray(image, dtype=numpy.float64)
        return numpy.clip(values / 257.0, 0, 255)
    if image.mode in ("RGBA", "LA", "PA") or (image.mode == "P" and "transparency" in image.info):
        image = image.convert("RGBA")
        white = Image.new("RGBA", image.size, (255, 255, 255, 255))
        image = Image.alpha_composite(white, image)
    rgb = numpy.asarray(image.convert("RGB"), dtype=numpy.float64)
    return rgb[:, :, 0] * 0.299 + rgb[:, :, 1] * 0.587 + rgb[:, :, 2] * 0.114


def load_grey(path, size=None):
    """The picture at PATH as grey values; resized to SIZE (width, height)
    when given and different."""
    with Image.open(path) as image:
        image.load()
        if size is not None and image.size != tuple(size):
            if image.mode.startswith("I"):
                image = Image.fromarray(grey_of(image).astype(numpy.uint8), "L")
            image = image.convert("RGBA").resize(tuple(size), Image.BILINEAR)
        return grey_of(image)


def padded(grey, height, width):
    result = numpy.full((height, width), 255.0)
    result[:grey.shape[0], :grey.shape[1]] = grey
    return result


def cell_means(grey):
    rows, columns = grey.shape[0] // CELL, grey.shape[1] // CELL
    return grey.reshape(rows, CELL, columns, CELL).mean(axis=(1, 3))


class PageFigures:
    def __init__(self, diff, over, ink_reference, ink_drawn, size_differs):
        self.diff = diff
        self.over = over
        self.ink_reference = ink_reference
        self.ink_drawn = ink_drawn
        self.size_differs = size_differs


def compare(reference, drawn, tolerance=2):
    """Figures of two grey arrays; size_differs when their sizes differ by
    more than TOLERANCE pixels on a side."""
    height = max(reference.shape[0], drawn.shape[0])
    width = max(reference.shape[1], drawn.shape[1])
    height = -(-height // CELL) * CELL
    width = -(-width // CELL) * CELL
    a = cell_means(padded(reference, height, width))
    b = cell_means(padded(drawn, height, width))
    difference = numpy.abs(a - b)
    cells = difference.size
    size_differs = (abs(reference.shape[0] - drawn.shape[0]) > tolerance or
                    abs(reference.shape[1] - drawn.shape[1]) > tolerance)
    return PageFigures(
        diff=float(difference.mean()) if cells else 0.0,
        over=100.0 * float((difference > THRESHOLD).sum()) / cells if cells else 0.0,
        ink_reference=100.0 * float((a < 255 - THRESHOLD).sum()) / cells if cells else 0.0,
        ink_drawn=100.0 * float((b < 255 - THRESHOLD).sum()) / cells if cells else 0.0,
        size_differs=size_differs)


def write_side_by_side(reference, drawn, path):
    """Writes the reference, the drawing and their cell differences (red where
    over the threshold) side by side, for looking at a page."""
    height = max(reference.shape[0], drawn.shape[0])
    width = max(reference.shape[1], drawn.shape[1])
    height = -(-height // CELL) * CELL
    width = -(-width // CELL) * CELL
    a = padded(reference, height, width)
    b = padded(drawn, height, width)
    difference = numpy.abs(cell_means(a) - cell_means(b))
    big = numpy.kron(difference, numpy.ones((CELL, CELL)))
    heat = numpy.stack([numpy.full_like(big, 255.0), 255.0 - numpy.minimum(big * 4, 255.0),
                        255.0 - numpy.minimum(big * 4, 255.0)], axis=2)
    heat[big > THRESHOLD] = (255.0, 0.0, 0.0)
    gap = numpy.full((height, 6, 3), 128.0)
    rgb = numpy.concatenate([numpy.stack([a] * 3, axis=2), gap, numpy.stack([b] * 3, axis=2), gap,
                             heat], axis=1)
    Image.fromarray(numpy.clip(rgb, 0, 255).astype(numpy.uint8), "RGB").save(path)
