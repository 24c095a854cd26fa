#!/usr/bin/env python3
# Generator of Quillon's artwork and sounds (banner, icons, busy animation, WAVEs).
"""Generator of Quillon's artwork and sounds: banner, icons, busy animation and the three WAVEs.

The files it writes sit beside Quillon.rc and are kept in the tree, so the build needs no Python.
Run it again after changing a drawing (standard library only):

    python3 src/pc/Quillon/res/art/make_art.py
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)  # src/pc/Quillon/res

# The banner fills the frame's 396 x 60 dialog-unit static. With "MS Shell Dlg" 8 at 96 dpi that
# is 594 x 98 pixels on Windows (base units 6 x 13) and 693 x 98 under Wine, whose Tahoma is wider
# (base units 7 x 13). The static centres the image, so the picture is made for the wider one and
# keeps its emblem inside the middle 594 pixels.
BANNER_W, BANNER_H = 693, 98
BANNER_SAFE_LEFT = (BANNER_W - 594) // 2

NAVY = (15, 42, 74)
TEAL = (31, 122, 140)
WHITE = (255, 255, 255)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def clamp(value, low=0.0, high=1.0):
    return max(low, min(high, value))


# --- shapes: functions (x, y) -> True inside, sampled 4 x 4 per pixel for smooth edges ----------

def coverage(inside, px, py, n=4):
    hits = 0
    for j in range(n):
        for i in range(n):
            if inside(px + (i + 0.5) / n, py + (j + 0.5) / n):
                hits += 1
    return hits / (n * n)


def quill(cx, cy, length, width, angle):
    """A feather: a lens-shaped vane along an axis tilted by `angle`, with a nib at its foot."""
    ca, sa = math.cos(angle), math.sin(angle)

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u = dx * ca + dy * sa  # along the axis, -length/2 (nib) .. +length/2 (tip)
        v = -dx * sa + dy * ca
        t = u / length + 0.5
        if t < 0.0 or t > 1.0:
            return False
        if t < 0.18:  # bare shaft and nib
            return abs(v) < width * 0.06 * (0.4 + 3.0 * t)
        s = (t - 0.18) / 0.82
        half = width * 0.5 * math.sin(math.pi * s) ** 0.7
        # The vane is fuller on one side; thin slits give it the barbs of a feather.
        limit = half * (1.0 if v > 0 else 0.72)
        if abs(v) >= limit:
            return False
        if abs(v) < width * 0.035:  # the shaft stays visible as a slit
            return False
        slit = (u - abs(v) * 0.9) / (length * 0.11)
        return not (0.55 < slit % 1.0 < 0.62 and abs(v) > limit * 0.35)

    return inside


def ring(cx, cy, r_outer, r_inner):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        return r_inner <= d <= r_outer

    return inside


def disc(cx, cy, r):
    def inside(x, y):
        return math.hypot(x - cx, y - cy) <= r

    return inside


def rounded_square(x0, y0, size, radius):
    def inside(x, y):
        qx = min(max(x, x0 + radius), x0 + size - radius)
        qy = min(max(y, y0 + radius), y0 + size - radius)
        return math.hypot(x - qx, y - qy) <= radius

    return inside


def bar(x0, y0, x1, y1, half_width):
    """A thick line with round ends."""
    def inside(x, y):
        vx, vy = x1 - x0, y1 - y0
        t = clamp(((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy))
        return math.hypot(x - (x0 + t * vx), y - (y0 + t * vy)) <= half_width

    return inside


def triangle(ax, ay, bx, by, cx, cy):
    def inside(x, y):
        def side(px, py, qx, qy):
            return (qx - px) * (y - py) - (qy - py) * (x - px)

        d1, d2, d3 = side(ax, ay, bx, by), side(bx, by, cx, cy), side(cx, cy, ax, ay)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))

    return inside


# --- banner ----------------------------------------------------------------------------------------

def banner_pixels():
    rows = []
    emblem_x, emblem_y, emblem_r = BANNER_SAFE_LEFT + 56.0, BANNER_H / 2.0, 34.0
    halo = ring(emblem_x, emblem_y, emblem_r, emblem_r - 2.2)
    pen = quill(emblem_x + 2, emblem_y - 1, 56.0, 22.0, -math.pi / 4)
    for y in range(BANNER_H):
        row = []
        for x in range(BANNER_W):
            t = x / (BANNER_W - 1)
            colour = mix(NAVY, TEAL, t ** 0.8)
            # Two soft waves across the lower half.
            for amplitude, period, phase, level, alpha in (
                (9.0, 110.0, 0.6, 66.0, 0.07),
                (6.0, 75.0, 2.1, 78.0, 0.09),
            ):
                edge = level + amplitude * math.sin(x / period + phase)
                a = clamp(y + 0.5 - edge) * alpha
                colour = mix(colour, WHITE, a)
            # A faint glow behind the emblem.
            d = math.hypot(x - emblem_x, y - emblem_y)
            colour = mix(colour, WHITE, 0.10 * clamp(1.0 - d / (emblem_r * 1.6)))
            if abs(x - emblem_x) < emblem_r + 2 and abs(y - emblem_y) < emblem_r + 2:
                colour = mix(colour, WHITE, 0.85 * coverage(halo, x, y))
                colour = mix(colour, WHITE, coverage(pen, x, y))
            row.append(tuple(int(round(c)) for c in colour))
        rows.append(row)
    return rows


def write_bmp(path, rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


# --- icons -----------------------------------------------------------------------------------------

def icon_image(size, layers):
    """layers: (shape in unit coordinates 0..1, colour or function (x, y) -> colour)."""
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            rgb, alpha = (0.0, 0.0, 0.0), 0.0
            for shape, paint in layers:
                a = coverage(lambda u, v: shape(u / size, v / size), x, y)
                if a == 0.0:
                    continue
                c = paint(x / size, y / size) if callable(paint) else paint
                # Straight-alpha "over".
                out = a + alpha * (1.0 - a)
                rgb = tuple((c[i] * a + rgb[i] * alpha * (1.0 - a)) / out for i in range(3))
                alpha = out
            row.append((int(round(rgb[0])), int(round(rgb[1])), int(round(rgb[2])),
                        int(round(alpha * 255))))
        pixels.append(row)
    return pixels


def write_ico(path, images):
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for pixels in images:
        size = len(pixels)
        xor = bytearray()
        for row in reversed(pixels):
            for r, g, b, a in row:
                xor += bytes((b, g, r, a))
        mask_stride = ((size + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(pixels):
            line = bytearray(mask_stride)
            for x, (_, _, _, a) in enumerate(row):
                if a < 128:
                    line[x // 8] |= 0x80 >> (x % 8)
            mask += line
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0,
                           0, 0, 0)
        blob = info + xor + mask
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob),
                                   offset))
        blobs.append(blob)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs))


def program_icon(size):
    pad = 0.04
    body = rounded_square(pad, pad, 1.0 - 2 * pad, 0.2)
    pen = quill(0.5, 0.5, 0.86, 0.36 if size > 16 else 0.42, -math.pi / 4)
    return icon_image(size, [
        (body, lambda x, y: mix(NAVY, TEAL, clamp((x + y) / 1.6))),
        (pen, WHITE),
    ])


def invalid_icon(size):
    return icon_image(size, [
        (disc(0.5, 0.5, 0.46), (209, 52, 56)),
        (bar(0.32, 0.32, 0.68, 0.68, 0.075), WHITE),
        (bar(0.68, 0.32, 0.32, 0.68, 0.075), WHITE),
    ])


def warning_icon(size):
    outer = triangle(0.5, 0.05, 0.97, 0.92, 0.03, 0.92)
    return icon_image(size, [
        (outer, (242, 176, 30)),
        (bar(0.5, 0.33, 0.5, 0.62, 0.065), (34, 34, 34)),
        (disc(0.5, 0.77, 0.07), (34, 34, 34)),
    ])


# --- busy animation (GIF89a) -----------------------------------------------------------------------

def lzw_encode(indices, min_code_size=8):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bit_buffer, bit_count = bytearray(), 0, 0

    def emit(code, width):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += width
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    table = {bytes([i]): i for i in range(clear)}
    next_code, width = end + 1, min_code_size + 1
    emit(clear, width)
    current = b""
    for index in indices:
        candidate = current + bytes([index])
        if candidate in table:
            current = candidate
            continue
        emit(table[current], width)
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table = {bytes([i]): i for i in range(clear)}
            next_code, width = end + 1, min_code_size + 1
        current = bytes([index])
    if current:
        emit(table[current], width)
    emit(end, width)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def write_busy_gif(path, size=48, frames=12):
    background = (240, 240, 240)
    dot = (31, 122, 140)
    # Index 0 is transparent; 1..255 run from the background colour to the dot colour.
    palette = [background] + [mix(background, dot, i / 254.0) for i in range(255)]
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", size, size, 0xF7, 0, 0)
    for r, g, b in palette:
        gif += bytes((int(round(r)), int(round(g)), int(round(b))))
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    centre, radius, dot_r = size / 2.0, size * 0.36, size * 0.075
    for frame in range(frames):
        dots = []
        for k in range(frames):
            angle = 2 * math.pi * k / frames - math.pi / 2
            age = (frame - k) % frames
            dots.append((disc(centre + radius * math.cos(angle), centre + radius * math.sin(angle),
                              dot_r), max(0.15, 1.0 - age / (frames * 0.75))))
        indices = bytearray()
        for y in range(size):
            for x in range(size):
                level = 0.0
                for shape, strength in dots:
                    level = max(level, coverage(shape, x, y, 3) * strength)
                indices.append(0 if level <= 0.0 else 1 + int(round(level * 254)))
        gif += struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0x09, 8, 0, 0)  # 80 ms, transparent 0
        gif += struct.pack("<BHHHHB", 0x2C, 0, 0, size, size, 0)
        data = lzw_encode(indices)
        gif += b"\x08"
        for i in range(0, len(data), 255):
            chunk = data[i:i + 255]
            gif += bytes((len(chunk),)) + chunk
        gif += b"\x00"
    gif += b"\x3B"
    with open(path, "wb") as f:
        f.write(gif)


# --- sounds ----------------------------------------------------------------------------------------

RATE = 22050


def tone(freq, seconds, volume=0.5, decay=6.0, harmonics=((1, 1.0), (2, 0.25), (3, 0.1))):
    samples = []
    n = int(RATE * seconds)
    fade = int(RATE * 0.005)
    for i in range(n):
        t = i / RATE
        value = sum(w * math.sin(2 * math.pi * freq * h * t) for h, w in harmonics)
        envelope = math.exp(-decay * t) * min(1.0, i / fade, (n - i) / fade)
        samples.append(volume * envelope * value / sum(w for _, w in harmonics))
    return samples


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write_wav(path, samples):
    data = b"".join(struct.pack("<h", int(clamp(s, -1.0, 1.0) * 32767)) for s in samples)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 1, 1,
                         RATE, RATE * 2, 2, 16, b"data", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def overlap(*parts, step):
    """Starts each part `step` seconds after the one before and adds them."""
    total = max(int(i * step * RATE) + len(p) for i, p in enumerate(parts))
    out = [0.0] * total
    for i, part in enumerate(parts):
        start = int(i * step * RATE)
        for j, s in enumerate(part):
            out[start + j] += s
    return out


def main():
    write_bmp(os.path.join(OUT, "banner.bmp"), banner_pixels())
    write_ico(os.path.join(OUT, "quillon.ico"), [program_icon(s) for s in (16, 32, 48)])
    write_ico(os.path.join(OUT, "invalid.ico"), [invalid_icon(s) for s in (16, 32, 48)])
    write_ico(os.path.join(OUT, "warning.ico"), [warning_icon(s) for s in (16, 32, 48)])
    write_busy_gif(os.path.join(OUT, "busy.gif"))
    # 164: the update completed, a rising chord.
    write_wav(os.path.join(OUT, "done.wav"),
              overlap(tone(523.25, 0.35), tone(659.25, 0.35), tone(783.99, 0.45), step=0.11))
    # 167: Bluetooth will drop now, two falling tones.
    write_wav(os.path.join(OUT, "btdrop.wav"),
              overlap(tone(783.99, 0.25, 0.45, 8.0), tone(523.25, 0.35, 0.45, 8.0), step=0.18))
    # 168: the update failed, two low buzzes.
    buzz = ((1, 1.0), (3, 0.33), (5, 0.2), (7, 0.14))
    write_wav(os.path.join(OUT, "failed.wav"),
              tone(196.0, 0.16, 0.5, 3.0, buzz) + silence(0.07) + tone(196.0, 0.22, 0.5, 3.0, buzz))


if __name__ == "__main__":
    main()
