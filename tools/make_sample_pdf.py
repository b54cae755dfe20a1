#!/usr/bin/env python3
"""Writes samples/sample.pdf: three pages with text, vector graphics and an
image, every stream uncompressed so that the file stays readable text.

Run from the repository root: python3 tools/make_sample_pdf.py
"""

import pathlib

PAGE_WIDTH, PAGE_HEIGHT = 595, 842


def text_block(font, size, x, y, lines, leading):
    parts = [f"BT /{font} {size} Tf {leading} TL {x} {y} Td"]
    for line in lines:
        escaped = line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
        parts.append(f"({escaped}) Tj T*")
    parts.append("ET")
    return "\n".join(parts)


def image_hex(width, height):
    """A colour gradient, one RGB pixel after another, as hexadecimal text."""
    rows = []
    for row in range(height):
        pixels = []
        for column in range(width):
            red = column * 255 // (width - 1)
            green = row * 255 // (height - 1)
            blue = 255 - (red + green) // 2
            pixels.append(f"{red:02X}{green:02X}{blue:02X}")
        rows.append("".join(pixels))
    return "\n".join(rows) + ">"


PAGE_ONE = "\n".join([
    text_block("F1", 28, 72, 760, ["Ardix Sample Document"], 34),
    text_block("F2", 12, 72, 710, [
        "This small document is the project's own sample for the conversion",
        "to IDML. Its first page holds text in two typefaces, the second",
        "vector graphics, and the third an image beside a caption.",
        "",
        "Each line is shown with its own text operator, so the words keep",
        "their reading order in every tool that extracts text.",
    ], 16),
])

PAGE_TWO = "\n".join([
    text_block("F1", 18, 72, 770, ["Vector graphics"], 22),
    "0.2 0.4 0.8 rg 72 560 200 150 re f",
    "0.9 0.3 0.1 RG 4 w 320 560 200 150 re S",
    "0 0.6 0.3 rg 0 0 0 RG 2 w",
    "100 300 m 100 450 300 450 300 300 c 200 250 l h B",
    "0.5 g 360 300 m 520 300 l 440 460 l h f",
    "1 0 0 RG 6 w [12 6] 0 d 72 220 m 523 220 l S",
])

PAGE_THREE = "\n".join([
    text_block("F1", 18, 72, 770, ["An image"], 22),
    "q 240 0 0 160 72 560 cm /Im1 Do Q",
    text_block("F2", 11, 72, 530, ["A colour gradient drawn from 16 by 16 pixels."], 14),
])


def main():
    image = image_hex(16, 16)
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
    ]
    resources = ("<< /Font << /F1 9 0 R /F2 10 0 R >> /XObject << /Im1 11 0 R >> >>")
    for content in (6, 7, 8):
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {PAGE_WIDTH} {PAGE_HEIGHT}] "
                       f"/Resources {resources} /Contents {content} 0 R >>")
    for stream in (PAGE_ONE, PAGE_TWO, PAGE_THREE):
        objects.append(f"<< /Length {len(stream.encode('latin-1'))} >>\nstream\n{stream}\nendstream")
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold "
                   "/Encoding /WinAnsiEncoding >>")
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman "
                   "/Encoding /WinAnsiEncoding >>")
    objects.append(f"<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                   f"/BitsPerComponent 8 /Filter /ASCIIHexDecode /Length {len(image)} >>\n"
                   f"stream\n{image}\nendstream")
    objects.append("<< /Title (Ardix Sample Document) /Producer (Ardix sample generator) >>")

    output = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(output))
        output += f"{number} 0 obj\n{body}\nendobj\n".encode("latin-1")
    xref = len(output)
    output += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode("latin-1")
    for offset in offsets:
        output += f"{offset:010d} 00000 n \n".encode("latin-1")
    output += (f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R /Info {len(objects)} 0 R >>\n"
               f"startxref\n{xref}\n%%EOF\n").encode("latin-1")
    target = pathlib.Path(__file__).resolve().parent.parent / "samples" / "sample.pdf"
    target.write_bytes(bytes(output))


if __name__ == "__main__":
    main()
