"""Writing small RGBA PNGs for pages to hand over, and reading PNG files and a window's
_NET_WM_ICON images back as pixels, far enough to compare what the program shows with
what it was built from."""

import os
import struct
import zlib
from dataclasses import dataclass
from pathlib import Path

from Xlib import Xatom, display


SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data):
    """One PNG chunk: its length, kind, data and CRC."""
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def rgba_png(width, height, image_data, extra_chunks=b"", end=True):
    """An 8-bit RGBA PNG whose image data is `image_data` (the zlib stream of the filtered
    rows, whole or cut short), with `extra_chunks` after it; without its IEND chunk when
    not `end`."""
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", image_data) + extra_chunks
            + (chunk(b"IEND", b"") if end else b""))


@dataclass(frozen=True)
class PngImage:
    width: int
    height: int
    bit_depth: int
    colour_type: int
    pixel_rows: bytes  # the decompressed image data, one filter byte before each row

    def rgba_rows(self):
        """The pixels as rows of (r, g, b, a), with the PNG row filters undone."""
        stride, previous, rows = self.width * 4, bytes(self.width * 4), []
        assert len(self.pixel_rows) == self.height * (1 + stride), "image data size"
        for y in range(self.height):
            start = y * (1 + stride)
            kind, raw = self.pixel_rows[start], self.pixel_rows[start + 1:start + 1 + stride]
            row = bytearray(stride)
            for i in range(stride):
                left = row[i - 4] if i >= 4 else 0
                up = previous[i]
                up_left = previous[i - 4] if i >= 4 else 0
                row[i] = (raw[i] + _predict(kind, left, up, up_left)) & 0xFF
            rows.append([tuple(row[i:i + 4]) for i in range(0, stride, 4)])
            previous = bytes(row)
        return rows


def _predict(kind, left, up, up_left):
    if kind == 0:
        return 0
    if kind == 1:
        return left
    if kind == 2:
        return up
    if kind == 3:
        return (left + up) // 2
    if kind == 4:  # Paeth
        p = left + up - up_left
        pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
        return left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
    raise AssertionError(f"unknown PNG row filter {kind}")


def read_png(path):
    """Parses a PNG far enough to know its format and that its data is whole: every chunk's
    CRC must match and the image data must inflate to exactly the rows the header promises."""
    data = Path(path).read_bytes()
    assert data[:8] == SIGNATURE, "PNG signature"
    chunks, offset = [], 8
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        (crc,) = struct.unpack(">I", data[offset + 8 + length:offset + 12 + length])
        assert zlib.crc32(kind + body) == crc, f"CRC of the {kind!r} chunk"
        chunks.append((kind, body))
        offset += 12 + length
    assert chunks[0][0] == b"IHDR" and chunks[-1][0] == b"IEND"
    width, height, depth, colour, _compression, _filter, interlace = struct.unpack(
        ">IIBBBBB", chunks[0][1])
    assert interlace == 0
    rows = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    return PngImage(width, height, depth, colour, rows)


def window_icon_rgba(window_id, size):
    """The size x size image of a window's _NET_WM_ICON as rows of (r, g, b, a)."""
    connection = display.Display(os.environ["DISPLAY"])
    try:
        window = connection.create_resource_object("window", window_id)
        reply = window.get_full_property(connection.intern_atom("_NET_WM_ICON"), Xatom.CARDINAL)
        values = list(reply.value) if reply is not None else []
    finally:
        connection.close()
    i = 0
    while i + 1 < len(values):
        width, height = values[i], values[i + 1]
        if (width, height) == (size, size):
            argb = values[i + 2:i + 2 + width * height]
            pixels = [((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, (v >> 24) & 0xFF)
                      for v in argb]
            return [pixels[y * width:(y + 1) * width] for y in range(height)]
        i += 2 + width * height
    raise AssertionError(f"window {window_id:#x} has no {size}x{size} icon")
