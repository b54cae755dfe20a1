#!/usr/bin/env python3
"""Wraps the Group 4 strip of a one-strip bilevel TIFF into a one-page PDF.

  make_bilevel_pdf.py IN.tif OUT.pdf [--stencil] [--dpi N]

The page is the image's size at N dpi (default 600). With --stencil the image
is an image mask painted in a dark blue fill colour (the form scanned books use
for their bilevel pages); without it a 1-bit DeviceGray image.
"""
import struct
import sys


def tiff_fields(data):
    order = data[:2]
    endian = '>' if order == b'MM' else '<'
    if order not in (b'MM', b'II'):
        raise SystemExit('not a TIFF file')
    (first,) = struct.unpack(endian + 'I', data[4:8])
    (count,) = struct.unpack(endian + 'H', data[first:first + 2])
    fields = {}
    for index in range(count):
        at = first + 2 + index * 12
        tag, kind, number = struct.unpack(endian + 'HHI', data[at:at + 8])
        size = {3: 2, 4: 4}.get(kind)
        if size is None:
            continue
        fmt = endian + ('H' if size == 2 else 'I')
        where = at + 8 if number * size <= 4 else struct.unpack(endian + 'I', data[at + 8:at + 12])[0]
        fields[tag] = [struct.unpack(fmt, data[where + i * size:where + (i + 1) * size])[0]
                       for i in range(number)]
    return fields


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    stencil = '--stencil' in sys.argv
    dpi = 600
    if '--dpi' in sys.argv:
        dpi = int(sys.argv[sys.argv.index('--dpi') + 1])
        args.remove(str(dpi))
    source, target = args
    data = open(source, 'rb').read()
    fields = tiff_fields(data)
    width, height = fields[256][0], fields[257][0]
    if fields.get(259, [0])[0] != 4 or len(fields[273]) != 1:
        raise SystemExit('needs a Group 4 TIFF of one strip')
    strip = data[fields[273][0]:fields[273][0] + fields[279][0]]
    black_is_1 = 'true' if fields.get(262, [0])[0] == 1 else 'false'
    page_width, page_height = width * 72.0 / dpi, height * 72.0 / dpi
    if stencil:
        kind = b'/ImageMask true'
        paint = b'0.1 0.2 0.6 rg '
    else:
        kind = b'/ColorSpace /DeviceGray /BitsPerComponent 1'
        paint = b''
    content = paint + b'q %.3f 0 0 %.3f 0 0 cm /Im0 Do Q' % (page_width, page_height)
    objects = [
        b'<< /Type /Catalog /Pages 2 0 R >>',
        b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.3f %.3f] '
        b'/Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>' % (page_width, page_height),
        b'<< /Length %d >>\nstream\n' % len(content) + content + b'\nendstream',
        b'<< /Type /XObject /Subtype /Image /Width %d /Height %d ' % (width, height) + kind +
        b' /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns %d /Rows %d /BlackIs1 %s >>'
        % (width, height, black_is_1.encode()) +
        b' /Length %d >>\nstream\n' % len(strip) + strip + b'\nendstream',
    ]
    out = bytearray(b'%PDF-1.4\n%\xe2\xe3\xcf\xd3\n')
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % number + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)
    for offset in offsets:
        out += b'%010d 00000 n \n' % offset
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    open(target, 'wb').write(out)


if __name__ == '__main__':
    main()
