#!/usr/bin/env python3
"""Writes src/core/pinyintables.cpp: the pinyin syllable list and the syllable of every GBK
double-byte code, from the Unihan readings (Debian package unicode-data).

    tools/gen-pinyin-tables.py [--unihan FILE] [--out FILE]

GBK codes are decoded with glibc iconv, the converter the program itself uses, so the table
and the run-time conversion agree on every code.
"""
import argparse
import bz2
import ctypes
import ctypes.util
import os
import sys
import unicodedata

# Readings where a character has several and the desk expects a particular one; they govern
# over Unihan. None means the character gets no reading.
CHOSEN = {
    '行': 'hang',
    '长': 'zhang',
    '重': 'zhong',
    '乐': 'le',
    '佛': None,
    '给': None,
    '髟': None,
    # Unihan gives the colloquial shéi first; the frequency corpus (kHanyuPinlu) reads shuí,
    # and the list has no "shei".
    '谁': 'shui',
}

# Appended after the alphabetical run, behind an empty entry, in this order.
LATE = ['ei', 'm', 'n', 'dia', 'cen', 'nou', 'jv', 'qv', 'xv', 'lv', 'nv']
RUN_LENGTH = 393

# Must come out of the data as they are.
TELLING = {'啊': 'a', '中': 'zhong', '洗': 'xi', '车': 'che', '庄': 'zhuang', '行': 'hang', '长': 'zhang',
           '重': 'zhong', '乐': 'le', '佛': None, '给': None, '髟': None}

# Where a first reading's syllable is not in the list, the character takes the first listed
# syllable among its other readings, from these fields in this order; failing that it has none.
FALLBACK_FIELDS = ['kMandarin', 'kHanyuPinlu', 'kXHC1983', 'kTGHZ2013', 'kHanyuPinyin']

LEAD_FIRST, LEAD_LAST = 0x81, 0xFE
TRAIL_FIRST, TRAIL_LAST = 0x40, 0xFE
TRAILS = TRAIL_LAST - TRAIL_FIRST + 1


class Iconv:
    def __init__(self, to, frm):
        self.libc = ctypes.CDLL(ctypes.util.find_library('c'), use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        self.libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                                    ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                                    ctypes.POINTER(ctypes.c_size_t)]
        self.cd = self.libc.iconv_open(to.encode(), frm.encode())
        if self.cd == ctypes.c_void_p(-1).value:
            sys.exit(f'iconv cannot convert {frm} to {to}')

    def convert(self, data):
        """The converted bytes, or None when iconv rejects or leaves over any of data."""
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(64)
        inp, outp = ctypes.cast(inbuf, ctypes.c_char_p), ctypes.cast(outbuf, ctypes.c_char_p)
        inleft, outleft = ctypes.c_size_t(len(data)), ctypes.c_size_t(64)
        self.libc.iconv(self.cd, None, None, None, None)
        rc = self.libc.iconv(self.cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp),
                             ctypes.byref(outleft))
        if rc == ctypes.c_size_t(-1).value or inleft.value:
            return None
        return outbuf.raw[:64 - outleft.value]


def gbk_characters():
    """{(lead, trail): character} for every double-byte code iconv's GBK assigns."""
    conv = Iconv('UTF-32LE', 'GBK')
    chars = {}
    for lead in range(LEAD_FIRST, LEAD_LAST + 1):
        for trail in range(TRAIL_FIRST, TRAIL_LAST + 1):
            out = conv.convert(bytes([lead, trail]))
            if out is not None and len(out) == 4:
                chars[(lead, trail)] = chr(int.from_bytes(out, 'little'))
    return chars


def toneless(reading):
    """Lower-case syllable without tone marks, ü written v: "lüè" -> "lve"."""
    out = []
    for ch in unicodedata.normalize('NFD', reading.lower()):
        if ch == '\u0308' and out and out[-1] == 'u':
            out[-1] = 'v'
        elif not unicodedata.combining(ch):
            out.append(ch)
    syllable = ''.join(out)
    return syllable if syllable.isascii() and syllable.isalpha() else None


def read_unihan(path):
    """{character: {field: [readings in order]}} for the fields this generator uses."""
    fields = set(FALLBACK_FIELDS)
    readings = {}
    with bz2.open(path, 'rt', encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            code, field, value = line.rstrip('\n').split('\t', 2)
            if field not in fields:
                continue
            values = []
            for item in value.split():
                if field == 'kHanyuPinlu':  # yī(32747)
                    item = item.split('(')[0]
                elif ':' in item:  # 10001.010:yī,qī
                    item = item.split(':', 1)[1]
                values.extend(item.split(','))
            readings.setdefault(chr(int(code[2:], 16)), {})[field] = values
    return readings


def first_reading(ch, readings):
    if ch in CHOSEN:
        return CHOSEN[ch]
    mandarin = readings.get(ch, {}).get('kMandarin')
    return toneless(mandarin[0]) if mandarin else None


def is_gb2312_hanzi(lead, trail):
    return 0xB0 <= lead <= 0xF7 and 0xA1 <= trail <= 0xFE


def is_symbol_row(lead):
    return 0xA1 <= lead <= 0xA9


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--unihan', default='/usr/share/unicode/Unihan_Readings.txt.bz2')
    ap.add_argument('--out', default=os.path.join(root, 'src', 'core', 'pinyintables.cpp'))
    args = ap.parse_args()

    chars = gbk_characters()
    readings = read_unihan(args.unihan)

    # The alphabetical run is every syllable the GB2312 hanzi read as, less the late entries.
    gb2312 = {code: ch for code, ch in chars.items() if is_gb2312_hanzi(*code)}
    run = sorted({s for ch in gb2312.values() if (s := first_reading(ch, readings))} - set(LATE))
    if len(run) != RUN_LENGTH or run[-1] != 'zuo' or run[:7] != ['a', 'ai', 'an', 'ang', 'ao', 'ba', 'bai']:
        sys.exit(f'the GB2312 readings give {len(run)} syllables ({run[0]} .. {run[-1]}), not {RUN_LENGTH}')
    syllables = run + [''] + LATE
    number = {s: i + 1 for i, s in enumerate(syllables) if s}
    assert len(syllables) == 405 and all(len(s) <= 6 for s in syllables)

    index = [0] * ((LEAD_LAST - LEAD_FIRST + 1) * TRAILS)
    unlisted = {}  # first syllable not in the list -> {character: what it got}
    for (lead, trail), ch in chars.items():
        if is_symbol_row(lead):
            continue
        syllable = first_reading(ch, readings)
        if syllable is not None and syllable not in number and ch not in CHOSEN:
            others = (toneless(r) for f in FALLBACK_FIELDS for r in readings.get(ch, {}).get(f, []))
            got = next((s for s in others if s in number), None)
            unlisted.setdefault(syllable, {})[ch] = got
            syllable = got
        if syllable is not None:
            index[(lead - LEAD_FIRST) * TRAILS + trail - TRAIL_FIRST] = number[syllable]

    def syllable_of(ch):
        for (lead, trail), c in chars.items():
            if c == ch:
                k = index[(lead - LEAD_FIRST) * TRAILS + trail - TRAIL_FIRST]
                return syllables[k - 1] if k else None
        sys.exit(f'{ch} is not in GBK')

    for ch, want in TELLING.items():
        if syllable_of(ch) != want:
            sys.exit(f'{ch} reads {syllable_of(ch)}, expected {want}')
    missing = [ch for (lead, trail), ch in gb2312.items()
               if not index[(lead - LEAD_FIRST) * TRAILS + trail - TRAIL_FIRST]]
    if len(gb2312) != 6763 or sorted(missing) != sorted('佛给髟'):
        sys.exit(f'GB2312: {len(gb2312)} hanzi, without a reading: {"".join(missing)}')

    extension = [(code, ch) for code, ch in chars.items()
                 if not is_symbol_row(code[0]) and not is_gb2312_hanzi(*code)
                 and unicodedata.category(ch) == 'Lo']
    covered = sum(1 for (lead, trail), _ in extension if index[(lead - LEAD_FIRST) * TRAILS + trail - TRAIL_FIRST])
    print(f'{len(chars)} GBK codes, {sum(1 for k in index if k)} with a syllable; '
          f'extension hanzi {covered} of {len(extension)}', file=sys.stderr)
    for syllable, got in sorted(unlisted.items()):
        print(f'  {syllable} (not listed): ' + ' '.join(f'{c}->{g or "-"}' for c, g in sorted(got.items())),
              file=sys.stderr)

    lines = [
        '// Generated by tools/gen-pinyin-tables.py from the Unihan readings (kMandarin); do not edit.',
        '#include "core/pinyin.h"',
        '',
        '// clang-format off',
        'const char PinyinSyllables[PinyinSyllableCount][PinyinSyllableSize] = {',
    ]
    row = []
    for i, s in enumerate(syllables):
        row.append(f'"{s}",')
        if len(row) == 12 or i == len(syllables) - 1:
            lines.append('    ' + ' '.join(row))
            row = []
    lines += ['};', '', 'const quint16 GbkSyllableIndex[GbkSyllableIndexSize] = {']
    for lead in range(LEAD_FIRST, LEAD_LAST + 1):
        lines.append(f'    // lead 0x{lead:02X}')
        entries = index[(lead - LEAD_FIRST) * TRAILS:(lead - LEAD_FIRST + 1) * TRAILS]
        for start in range(0, TRAILS, 16):
            lines.append('    ' + ' '.join(f'{k},' for k in entries[start:start + 16]))
    lines += ['};', '// clang-format on', '']
    with open(args.out, 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(lines))


if __name__ == '__main__':
    main()
