"""Reads the pixels of an 8-bit, non-interlaced PNG (grey, RGB, grey+alpha, RGBA),
with the Python standard library only, so pictures are compared by what they
show and not by how a zlib version happened to pack them."""
import struct
import zlib

CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


class PngError(Exception):
    pass


def read(path):
    """Returns (width, height, channels, rows as bytes without filter bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise PngError(f"{path}: not a PNG file")
    pos, header, compressed = 8, None, bytearray()
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if header is None:
        raise PngError(f"{path}: no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace != 0:
        raise PngError(f"{path}: depth {depth}, colour type {colour}, interlace {interlace} not handled")
    channels = CHANNELS[colour]
    stride = width * channels
    raw = zlib.decompress(bytes(compressed))
    if len(raw) != height * (stride + 1):
        raise PngError(f"{path}: {len(raw)} bytes of image data for {width} x {height}")
    pixels = bytearray(height * stride)
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                raise PngError(f"{path}: unknown filter {kind} on row {y}")
        pixels[y * stride:(y + 1) * stride] = line
        previous = line
    return width, height, channels, bytes(pixels)


def difference(expected_path, actual_path):
    """None when both files show the same pixels, else a sentence saying how they differ."""
    w1, h1, c1, p1 = read(expected_path)
    w2, h2, c2, p2 = read(actual_path)
    if (w1, h1, c1) != (w2, h2, c2):
        return f"{actual_path} is {w2} x {h2} with {c2} channels, {expected_path} {w1} x {h1} with {c1}"
    if p1 == p2:
        return None
    stride = w1 * c1
    first = next(i for i in range(len(p1)) if p1[i] != p2[i])
    wrong = sum(1 for i in range(0, len(p1), c1) if p1[i:i + c1] != p2[i:i + c1])
    return (f"{actual_path} differs from {expected_path} in {wrong} pixels, "
            f"the first at ({first % stride // c1}, {first // stride})")
