#!/usr/bin/env python3
"""Writes the program's Windows icon from the PNG pictures of packaging/icons, with the standard
library alone: each picture becomes a 32-bit image with its alpha channel and a mask, the form
every Windows version reads.

Usage: make_icon.py OUTPUT.ico INPUT.png...
"""
import struct
import sys
import zlib


def read_png(path):
    """Width, height and rows of (r, g, b, a) bytes of a non-interlaced RGB(A) PNG of 8 or 16 bits."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if channels is None or depth not in (8, 16) or interlace:
        raise ValueError(f"{path}: only non-interlaced RGB or RGBA of 8 or 16 bits")
    step = channels * depth // 8
    stride = width * step
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 0xFF
        previous = line
        sample = depth // 8  # the high byte of a 16-bit sample comes first
        pixels = []
        for x in range(width):
            values = [line[x * step + c * sample] for c in range(channels)]
            pixels.append(tuple(values) if channels == 4 else tuple(values) + (255,))
        rows.append(pixels)
    return width, height, rows


def icon_image(width, height, rows):
    """A BITMAPINFOHEADER, the BGRA pixels bottom-up, and the AND mask (all shown)."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((width + 31) // 32) * 4
    return header + pixels + bytes(mask_stride * height)


def main():
    output, inputs = sys.argv[1], sys.argv[2:]
    images = [(w, h, icon_image(w, h, rows)) for w, h, rows in map(read_png, inputs)]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for width, height, image in images:
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image),
                                 offset + len(body))
        body += image
    with open(output, "wb") as f:
        f.write(directory + body)


if __name__ == "__main__":
    main()
