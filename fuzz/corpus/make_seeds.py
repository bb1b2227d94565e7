#!/usr/bin/env python3
"""Writes the small seed inputs of the fuzz targets into the directories beside this file.
The fuzzer grows its own corpus from these in the fuzz build directory; only the seeds are
kept here."""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
MAP_FIXTURES = os.path.join(HERE, '..', '..', 'tests', 'fixtures', 'maps')


def header(image_type, depth, width, height, descriptor=0, map_type=0, map_first=0,
           map_len=0, map_bits=0, id_len=0):
    return struct.pack('<BBBHHBHHHHBB', id_len, map_type, image_type, map_first, map_len,
                       map_bits, 0, 0, width, height, depth, descriptor)


def plain(width, height, pixels, descriptor=0):
    """pixels: (r, g, b) in stored order."""
    return header(2, 24, width, height, descriptor) + b''.join(bytes((b, g, r)) for r, g, b in pixels)


def rle_runs(width, height, runs, depth=24):
    """runs: (count, (r, g, b)) repeat packets."""
    out = header(10, depth, width, height)
    for count, (r, g, b) in runs:
        px = bytes((b, g, r)) + (b'\xff' if depth == 32 else b'')
        out += bytes((0x80 | (count - 1),)) + px
    return out


def rgb16(width, height, depth):
    data = b''.join(struct.pack('<H', (i * 2731) & 0xFFFF) for i in range(width * height))
    return header(2, depth, width, height) + data


def grey_rle(width, height):
    return header(11, 8, width, height) + bytes((0x80 | (width * height - 1), 77))


def mapped16(width, height):
    pal = b''.join(struct.pack('<H', v) for v in (0x7C00, 0x03E0, 0x001F))
    return header(1, 8, width, height, map_type=1, map_len=3, map_bits=16) + pal + bytes(
        i % 3 for i in range(width * height))


# Cell characters as map pixels: floor, void, breakable, stone, player, light, darkness.
CELL = {'.': (50, 0, 0), ' ': (0, 0, 0), 'b': (180, 0, 0), '#': (255, 0, 0),
        'P': (50, 255, 0), 'L': (50, 254, 0), 'D': (50, 64, 0), 'Z': (50, 127, 0)}


def level_map(rows, goal, bombs, lights, keys=None):
    """rows as seen, top first. The blue of the top row's first pixels holds the settings;
    a byte after the picture data says which keys the map target holds."""
    h, w = len(rows), len(rows[0])
    seen = [[list(CELL[c]) for c in row] for row in rows]
    seen[0][0][2] = goal
    seen[0][1][2] = bombs
    seen[0][2][2] = lights
    stored = [tuple(p) for row in reversed(seen) for p in row]
    out = plain(w, h, stored)
    if keys is not None:
        out += bytes((keys,))
    return out


ROOM = [
    '########',
    '#......#',
    '#.P..L.#',
    '#......#',
    '#bbb...#',
    '#..D...#',
    '#......#',
    '########',
]

WIDE = [
    '################',
    '#..............#',
    '#..P....bb..D..#',
    '#.......bb.....#',
    '################',
    '                ',
    '                ',
    '                ',
]

SEEDS = {
    'tga': {
        'plain_3x3.tga': plain(3, 3, [(i * 20, 255 - i * 20, i) for i in range(9)]),
        'top_right_2x2.tga': plain(2, 2, [(1, 2, 3), (4, 5, 6), (7, 8, 9), (10, 11, 12)], 0x30),
        'rgb15.tga': rgb16(4, 2, 15),
        'rgb16.tga': rgb16(3, 2, 16),
        'grey_rle.tga': grey_rle(4, 4),
        'mapped16.tga': mapped16(4, 2),
        'rle32.tga': rle_runs(5, 3, [(7, (9, 8, 7)), (8, (200, 100, 50))], depth=32),
    },
    'texture': {
        'tile_8x8.tga': rle_runs(8, 8, [(32, (120, 90, 60)), (32, (140, 110, 70))]),
        'bar_3x5.tga': plain(3, 5, [(i * 15, 200, 255 - i * 15) for i in range(15)]),
        'flare_4x4.tga': plain(4, 4, [(int(255 - 40 * (abs(i % 4 - 1.5) + abs(i // 4 - 1.5))),) * 3
                                      for i in range(16)]),
    },
    'map': {
        'room.tga': level_map(ROOM, 60, 3, 2, keys=0b0010001),
        'room_bombs.tga': level_map(ROOM, 90, 5, 5, keys=0b0110100),
        'wide_cheat.tga': level_map(WIDE, 100, 1, 1, keys=0b1000010),
        'zero_light_first.tga': level_map(['#Z##', '#P.L', '#..D', '####'], 20, 2, 2, keys=0b11),
    },
    'level_list': {
        'three.txt': b'first\nThe First Room\nsecond\nTwo Ways\nthird\nDark Corners\n',
        'crlf.txt': b'a\r\nAlpha\r\n\r\nb\r\nBeta\r\n',
        'no_final_line_end.txt': b'a\nAlpha\nlonely',
        'gaps.txt': b'\n\nname\n\n\n  \ttitle with blanks  \n\r\n',
    },
}

# The map fixtures of the reader's own tests are good decoder seeds too.
FIXTURES_FOR = {
    'tga': ['plain.tga', 'rle.tga', 'mapped.tga', 'mapped_rle.tga', 'mapped_first3.tga',
            'mapped_32.tga', 'alpha.tga', 'grey.tga', 'id_palette.tga', 'right_to_left.tga',
            'stone_rle.tga', 'truncated_rle.tga', 'bad_index.tga'],
    'map': ['plain.tga', 'mapped_rle.tga', 'stone_rle.tga'],
}


def main():
    for target, files in SEEDS.items():
        out = os.path.join(HERE, target)
        os.makedirs(out, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(out, name), 'wb') as f:
                f.write(data)
        for name in FIXTURES_FOR.get(target, []):
            shutil.copyfile(os.path.join(MAP_FIXTURES, name), os.path.join(out, 'fixture_' + name))


if __name__ == '__main__':
    main()
