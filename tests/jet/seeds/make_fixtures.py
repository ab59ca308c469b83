# Writes the package database layer's own fixtures to tests/jet/data/, with the shapes the
# shared fixtures lack, and next to each table what mdb-export prints for it
# (<file>.<table>.csv), so that a change in either shows in the diff:
#   jet3-shapes.mdb  Access 97: Notes (memo values inline, on one long-value page, along
#                    chains of two to four pages, several pieces on one page; a deleted
#                    row), Wide (80 columns with long names: the definition spans four
#                    pages, entries not in column order), Types (every Jet 3 kind of value,
#                    rows over 256 bytes that need the jump table)
#   jet4-shapes.mdb  Access 2000: Notes (as above, with compressed and UTF-16 text), Wide
#                    (120 columns: the definition spans five pages), Types (every Jet 4
#                    kind of value, decimals with scale 0, 2, 4 and 9)
#   both             Edges (text of every length around the eight characters a sorted
#                    load copies at a time and around 125 characters, with characters
#                    beyond one byte, or beyond ASCII in Jet 3, at the last place and the
#                    ninth; values alike up to the ninth character or but for case)
# Run it again after changing the writer; the files it writes are committed.
import csv
import decimal
import io
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jetfile import *  # noqa: E402,F403
from datetime import datetime  # noqa: E402  (after jetfile, which imports the module)

OUT = os.path.join(HERE, '..', 'data')


def memo_text(n, seed):
    words = ['Rig', 'antenna', 'QSL', 'via', 'bureau', 'Grüße', 'café', '73', 'Dx', 'pile-up']
    out, i = [], 0
    while sum(len(w) + 1 for w in out) < n:
        out.append(words[(i * 7 + seed) % len(words)])
        i += 1
    return ' '.join(out)[:n]


def notes_table(version):
    jet4 = version == 4
    euro = 'price 5 € — ok' if True else ''
    cols = [Col('ID', LONG), Col('Title', TEXT, 50, compress=jet4), Col('Body', MEMO, compress=jet4),
            Col('Blob', OLE)]
    rows = [
        [1, 'inline', 'Short memo kept in the row', b'\x00\x01\x02'],
        [2, 'one page', (memo_text(900, 1), 'page'), (bytes(range(256)) * 3, 'page')],
        [3, 'chain of three', memo_text(5000 if not jet4 else 11000, 2), bytes(range(200)) * 40],
        [4, 'null memo', None, None],
        [5, 'empty memo', '', b''],
        [6, 'small pieces', (memo_text(700, 3), ('chain', 100)), (b'OLE!' * 60, ('chain', 50))],
        [7, 'deleted', 'this row is deleted', None],
        [8, 'accents', 'Zürich, Málaga, Łódź' if jet4 else 'Zürich, Málaga, Ærø', None],
        [9, euro, (euro * 30, 'page'), None],
        [10, 'chain of four', memo_text(7000 if not jet4 else 14000, 4), None],
    ]
    if jet4:
        rows.append([11, 'Кириллица', 'Текст памяти на кириллице ' * 20, None])
    return Table('Notes', cols, rows, deleted=[6])


def wide_table(version, ncols):
    cols = []
    for i in range(ncols):
        name = 'Column_%03d_with_a_rather_long_descriptive_name_for_the_definition' % i
        if i % 8 == 3:
            cols.append(Col(name, LONG))
        elif i % 8 == 6:
            cols.append(Col(name, INT))
        else:
            cols.append(Col(name, TEXT, 20))
    rows = []
    for r in range(3):
        row = []
        for i, c in enumerate(cols):
            if (i + r) % 11 == 0:
                row.append(None)
            elif c.type == LONG:
                row.append(i * 1000 + r)
            elif c.type == INT:
                row.append(-i - r)
            else:
                row.append(chr(65 + (i + r) % 26))
        rows.append(row)
    # Entries by name in reverse, so that their order is not the column order.
    order = sorted(range(ncols), key=lambda i: cols[i].name, reverse=True)
    return Table('Wide', cols, rows, entry_order=order)


def types_table(version):
    jet4 = version == 4
    cols = [Col('ID', LONG), Col('Flag', BOOL), Col('Tiny', BYTE), Col('Small', INT),
            Col('Big', LONG), Col('Money', MONEY), Col('Single', FLOAT), Col('Double', DOUBLE),
            Col('When', DATETIME), Col('Guid', GUID), Col('Bin', BINARY, 16),
            Col('Label', TEXT, 255, compress=jet4), Col('Note', MEMO), Col('Blob', OLE)]
    if jet4:
        cols += [Col('Dec0', NUMERIC, precision=18, scale=0), Col('Dec2', NUMERIC, precision=10, scale=2),
                 Col('Dec4', NUMERIC, precision=19, scale=4), Col('Dec9', NUMERIC, precision=28, scale=9)]
    rows = [
        [1, True, 0, 0, 0, '0', 0.0, 0.0, datetime(1899, 12, 30), '00000000-0000-0000-0000-000000000000',
         bytes(16), '', None, None],
        [2, False, 255, -32768, -2147483648, '-922337203685477.5808', -1.5, 3.141592653589793,
         datetime(2024, 2, 29, 23, 59, 59), '6f9619ff-8b86-d011-b42d-00c04fc964ff',
         bytes(range(1, 17)), 'Label with \'quotes\' and "double"', 'short note', b'\xde\xad\xbe\xef'],
        [3, True, 7, 32767, 2147483647, '922337203685477.5807', 3.4e38, -1e300,
         datetime(1850, 6, 1, 12, 30, 0), 'ffffffff-ffff-ffff-ffff-ffffffffffff', b'\xff' * 4,
         'x' * 255, 'n' * 300, bytes(range(256)) * 2],
        [4, None, None, None, None, None, None, None, None, None, None, None, None, None],
        [5, False, 128, 1234, 123456789, '12.3456', 0.1, 1e-10, datetime(9999, 12, 31, 23, 59, 59),
         '12345678-9abc-def0-1234-56789abcdef0', b'\x00\x10', 'tab\tand newline\nin text', 'm', b'\x00'],
        [6, True, 1, -1, -1, '-0.01', -0.0, 2.5, datetime(100, 1, 1), None, None, 'ÄÖÜäöüß€', None, None],
    ]
    if jet4:
        decs = [
            ['0', '0', '0', '0'],
            ['-999999999999999999', '-12345678.99', '-123456789012345.6789', '-1234567890123456789.123456789'],
            ['999999999999999999', '99999999.99', '922337203685477.5807', '0.000000001'],
            [None, None, None, None],
            ['42', '0.05', '0.0001', '1'],
            ['-1', '-0.5', '3.1416', '-0.000000123'],
        ]
        rows = [r + d for r, d in zip(rows, decs)]
        rows[2][11] = 'x' * 200  # keeps the row within a page with the wider Jet 4 text
        rows[5][11] = 'ÄÖÜäöüß€ and Ωμέγα'
    else:
        # Jet 3 rows over 256 bytes read their variable offsets with the jump table.
        rows[1][11] = 'j' * 240
        rows[4][11] = 'k' * 200 + 'tab\tand newline\nin text'
    return Table('Types', cols, rows)


def export(path, table, *options):
    return subprocess.run(['mdb-export', *options, path, table], check=True, capture_output=True).stdout


def check(path, version, table):
    """Reads the table back with mdb-export and compares every value whose text form is
    plain (text, memo, whole numbers, binary as hexadecimal, Booleans) with what was
    written; raises on the first difference."""
    got = list(csv.reader(io.StringIO(export(path, table.name, '-b', 'hex').decode('utf-8'), newline='')))
    want_rows = [r for i, r in enumerate(table.rows) if i not in table.deleted]
    assert got[0] == [c.name for c in table.cols], (path, table.name, got[0])
    assert len(got) - 1 == len(want_rows), (path, table.name, len(got) - 1, len(want_rows))
    for r, (g, w) in enumerate(zip(got[1:], want_rows)):
        for c, gv, wv in zip(table.cols, g, w):
            if isinstance(wv, tuple):
                wv = wv[0]
            if c.type in (TEXT, MEMO):
                want = wv or ''
            elif c.type in (BYTE, INT, LONG):
                want = '' if wv is None else str(wv)
            elif c.type == BINARY:
                # mdb-export stops a fixed binary value at its first zero byte.
                want = '' if wv is None else bytes(wv).split(b'\0')[0].hex().upper()
            elif c.type == OLE:
                want = '' if wv is None else bytes(wv).hex().upper()
            elif c.type == BOOL:
                want = '1' if wv else '0'
            elif c.type == NUMERIC:
                want = '' if wv is None else '{:f}'.format(decimal.Decimal(wv).quantize(decimal.Decimal(1).scaleb(-c.scale)))
            else:
                continue
            assert gv == want, (path, table.name, r, c.name, gv[:80], want[:80])


def definition_pages_of(path, version, name):
    """The number of pages the named table's definition spans, by following the chain."""
    data = open(path, 'rb').read()
    pg = 4096 if version == 4 else 2048
    for n in range(1, len(data) // pg):
        p = data[n * pg:(n + 1) * pg]
        if p[0] != 2:
            continue
        count, nxt = 1, struct.unpack_from('<I', p, 4)[0]
        body = p
        while nxt:
            body += data[nxt * pg + 8:(nxt + 1) * pg]
            nxt = struct.unpack_from('<I', data, nxt * pg + 4)[0]
            count += 1
        if name.encode('utf-16le' if version == 4 else 'cp1252') in body[:200 * pg]:
            if count > 1:
                return count
    return 1


def edges_table(version):
    jet4 = version == 4
    wide = 'Ł' if jet4 else 'é'  # more than one byte stored (Jet 4), or not ASCII (Jet 3)
    top = 'ÿ' if jet4 else '~'    # the last character a byte holds, or the last ASCII one

    def word(n, shift=0):
        return ''.join('aBcDeFgHiJkLmNoPqRsTuVwXyZ'[(i + shift) % 26] for i in range(n))

    values = []
    for n in (1, 2, 7, 8, 9, 15, 16, 17, 24, 125, 126):
        values += [word(n), word(n - 1) + wide, word(n - 1) + top, word(n).upper()]
        if n > 9:
            values += [word(8) + wide + word(n - 9), word(8) + 'Q' + word(n - 9), word(8) + 'q' + word(n - 9)]
    values += ['', None, word(3, 5), None, '']
    cols = [Col('ID', LONG), Col('Plain', TEXT, 255), Col('Packed', TEXT, 255, compress=jet4)]
    # The second column holds the value backwards after a letter (compressed text that
    # starts with a character beyond one byte reads differently elsewhere); Jet 3 keeps it
    # short, as the writer cannot make every row length there.
    rows = [[i + 1, v, 'x' + (v[::-1] if jet4 else v[::-1][:60]) if v else v] for i, v in enumerate(values)]
    return Table('Edges', cols, rows)


def main():
    os.makedirs(OUT, exist_ok=True)
    for version, name, wide in ((3, 'jet3-shapes.mdb', 80), (4, 'jet4-shapes.mdb', 120)):
        path = os.path.join(OUT, name)
        tables = [notes_table(version), wide_table(version, wide), types_table(version), edges_table(version)]
        size = write_database(path, version, tables)
        print(name, size, 'bytes')
        for t in tables:
            check(path, version, t)
            with open(os.path.join(OUT, '%s.%s.csv' % (name[:-4], t.name)), 'wb') as fh:
                fh.write(export(path, t.name, '-b', 'hex'))
        print('  definition of Wide spans', definition_pages_of(path, version, 'Column_119' if version == 4 else 'Column_079'), 'pages; tables checked with mdb-export')


if __name__ == '__main__':
    main()
