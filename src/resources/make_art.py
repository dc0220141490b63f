#!/usr/bin/env python3
"""Draws the installer's icon (zelmor.ico: 16x16 and 32x32, 16 colours and 24-bit) and
its side picture (picture.bmp: 93x302, 16 colours). Run from this folder; the outputs are
committed, so the build does not need Python."""
import struct

VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def nearest(rgb):
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(VGA[i], rgb)))


def box_pixel(x, y, n):
    """A parcel with a green arrow pointing into it; None is transparent."""
    u, v = x / n, y / n
    # arrow: shaft and head above the parcel
    if 0.42 <= u <= 0.58 and 0.0 <= v < 0.30:
        return (0, 160, 0)
    if 0.30 <= v < 0.45 and abs(u - 0.5) <= (0.45 - v) * 1.3:
        return (0, 160, 0)
    if 0.45 <= v <= 0.97 and 0.08 <= u <= 0.92:
        edge = v < 0.50 or v > 0.92 or u < 0.13 or u > 0.87
        if edge:
            return (64, 40, 0)
        if 0.46 <= u <= 0.54:
            return (230, 200, 60)  # tape
        return (200, 150, 60)
    return None


def dib(width, height, rows_bottom_up, bpp, palette=None, mask_rows=None):
    header = struct.pack('<IiiHHIIiiII', 40, width, height * (2 if mask_rows else 1), 1, bpp,
                         0, 0, 0, 0, len(palette) if palette else 0, 0)
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in (palette or []))
    return header + pal + b''.join(rows_bottom_up) + (b''.join(mask_rows) if mask_rows else b'')


def pad(row):
    return row + b'\0' * ((-len(row)) % 4)


def icon_image(n, bpp):
    rows, masks = [], []
    for y in reversed(range(n)):
        px = [box_pixel(x, y, n) for x in range(n)]
        if bpp == 4:
            idx = [nearest(p) if p else 0 for p in px]
            row = bytes((idx[i] << 4) | idx[i + 1] for i in range(0, n, 2))
        else:
            row = b''.join(struct.pack('<BBB', *(reversed(p) if p else (0, 0, 0))) for p in px)
        rows.append(pad(row))
        bits = 0
        m = bytearray()
        for i, p in enumerate(px):
            bits = (bits << 1) | (0 if p else 1)
            if i % 8 == 7:
                m.append(bits)
                bits = 0
        masks.append(pad(bytes(m)))
    return dib(n, n, rows, bpp, VGA if bpp == 4 else None, masks)


def write_icon(path):
    images = [(16, 4), (32, 4), (16, 24), (32, 24)]
    blobs = [icon_image(n, bpp) for n, bpp in images]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (n, bpp), blob in zip(images, blobs):
        out += struct.pack('<BBBBHHII', n, n, 16 if bpp == 4 else 0, 0, 1, bpp, len(blob), offset)
        offset += len(blob)
    open(path, 'wb').write(out + b''.join(blobs))


BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def picture_pixel(x, y, w, h):
    n = 80
    bx, by = (x - (w - n) // 2), (y - 40)
    if 0 <= bx < n and 0 <= by < n:
        p = box_pixel(bx, by, n)
        if p:
            return nearest(p)
    # a dithered gradient from navy to teal
    t = y / (h - 1) * 3 + BAYER[y % 4][x % 4] / 16.0
    return [4, 12, 6, 14][min(3, int(t))]


def write_picture(path, w=93, h=302):
    rows = []
    for y in reversed(range(h)):
        idx = [picture_pixel(x, y, w, h) for x in range(w)] + [0]
        rows.append(pad(bytes((idx[i] << 4) | idx[i + 1] for i in range(0, w, 2))))
    data = dib(w, h, rows, 4, VGA)
    open(path, 'wb').write(struct.pack('<2sIHHI', b'BM', 14 + len(data), 0, 0, 14 + 40 + 64) + data)


if __name__ == '__main__':
    write_icon('zelmor.ico')
    write_picture('picture.bmp')
