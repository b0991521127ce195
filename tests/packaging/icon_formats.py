"""Independent readers for the icon formats the build writes: PNG (with CRC
and pixel-data checks), Windows .ico and Apple .icns."""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class FormatError(ValueError):
    pass


def png_size(data):
    """Returns (width, height) of a PNG after checking every chunk's CRC and
    that the image data inflates to exactly the size the header implies."""
    if not data.startswith(PNG_SIGNATURE):
        raise FormatError("no PNG signature")
    pos = len(PNG_SIGNATURE)
    header = None
    idat = b""
    ended = False
    while pos + 12 <= len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if len(body) != length or zlib.crc32(kind + body) != crc:
            raise FormatError(f"bad {kind!r} chunk")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
        pos += 12 + length
        if ended:
            break
    if header is None or not ended or pos != len(data):
        raise FormatError("missing IHDR or IEND, or trailing bytes")
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise FormatError(f"unexpected format {header}")
    if len(zlib.decompress(idat)) != height * (width * 4 + 1):
        raise FormatError("image data does not match the header")
    return width, height


def ico_images(data):
    """Returns [(size, png bytes)] from an .ico file of PNG entries."""
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if reserved != 0 or kind != 1:
        raise FormatError("not an icon file")
    images = []
    for i in range(count):
        width, height, _, _, planes, bits, length, offset = struct.unpack(
            "<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        if width != height or planes != 1 or bits != 32 or offset + length > len(data):
            raise FormatError(f"bad directory entry {i}")
        images.append((width or 256, data[offset:offset + length]))
    return images


def icns_elements(data):
    """Returns [(type, payload)] from an .icns file."""
    if data[:4] != b"icns" or struct.unpack(">I", data[4:8])[0] != len(data):
        raise FormatError("not an icns file or wrong total length")
    elements = []
    pos = 8
    while pos < len(data):
        kind = data[pos:pos + 4].decode("ascii")
        (length,) = struct.unpack(">I", data[pos + 4:pos + 8])
        if length < 8 or pos + length > len(data):
            raise FormatError(f"bad element {kind}")
        elements.append((kind, data[pos + 8:pos + length]))
        pos += length
    return elements
