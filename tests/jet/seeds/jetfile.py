# Writes small Jet 3 (Access 97) and Jet 4 (Access 2000) database files for tests, page by
# page, from tables given as Python values. It writes what a reader needs and no more: the
# header page (taken from the Access 2000 fixture, with the version byte set), one page of
# usage maps, the system catalog MSysObjects with its 17 columns on page 2, and for every
# table its definition (spread over as many pages as it needs), its data pages and the
# long-value pages of its memo and OLE values (inline, on one page, or along a chain).
# No indexes are written.
import datetime
import decimal
import os
import struct
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, '..', '..', '..', '..', 'shared', 'fixtures')

BOOL, BYTE, INT, LONG, MONEY, FLOAT, DOUBLE, DATETIME, BINARY, TEXT, OLE, MEMO, GUID, NUMERIC = (
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16)
FIXED_SIZE = {BOOL: 0, BYTE: 1, INT: 2, LONG: 4, MONEY: 8, FLOAT: 4, DOUBLE: 8, DATETIME: 8,
              GUID: 16, NUMERIC: 17}
LONG_VALUE = (MEMO, OLE)

# Memo/OLE field header flags (top byte of the 4-byte length).
LV_INLINE, LV_SINGLE, LV_CHAIN = 0x80, 0x40, 0x00


class Col:
    """A column. size: the stored length in bytes for TEXT and BINARY (TEXT in characters
    here; Jet 4 stores two bytes each). compress: Jet 4 text values written in the
    compressed form where they can be."""

    def __init__(self, name, type, size=None, precision=18, scale=0, compress=False):
        self.name, self.type, self.size = name, type, size
        self.precision, self.scale, self.compress = precision, scale, compress

    @property
    def fixed(self):
        return self.type in FIXED_SIZE


class Table:
    """A table: columns, rows (lists of Python values, None for NULL), and the indexes of
    rows to write as deleted (they stay on the page with the deleted flag set).
    entry_order: the order of the column entries in the definition, as column numbers
    (Access itself lists MSysObjects' columns by name, not by number)."""

    def __init__(self, name, cols, rows, deleted=(), system=False, entry_order=None):
        self.name, self.cols, self.rows = name, cols, rows
        self.deleted, self.system = set(deleted), system
        self.entry_order = entry_order or list(range(len(cols)))


class Format:
    def __init__(self, version):
        self.jet4 = version == 4
        self.pg = 4096 if self.jet4 else 2048
        self.rowcount_at = 12 if self.jet4 else 8
        self.cols_at = 63 if self.jet4 else 43
        self.col_entry = 25 if self.jet4 else 18


# --- values ---------------------------------------------------------------------------------

def encode_text(f, value, compress=False):
    if not f.jet4:
        return value.encode('cp1252')
    if compress and value and all(0 < ord(ch) < 256 for ch in value):
        return b'\xff\xfe' + value.encode('latin-1')
    if compress and value:
        # Runs of one-byte characters stay compressed; a 00 byte switches to UTF-16LE and back.
        out, narrow = bytearray(b'\xff\xfe'), True
        for ch in value:
            one = 0 < ord(ch) < 256
            if one != narrow:
                out.append(0)
                narrow = one
            out += ch.encode('latin-1') if one else ch.encode('utf-16le')
        return bytes(out)
    return value.encode('utf-16le')


def date_days(v):
    base = datetime.datetime(1899, 12, 30)
    delta = v - base
    days = delta.days + delta.seconds / 86400.0
    if days < 0 and delta.seconds:
        # Jet keeps the time of day as a positive fraction also before 1899-12-30.
        days = -(abs(delta.days) - 1) - delta.seconds / 86400.0
    return days


def numeric_bytes(value, scale):
    unscaled = int((decimal.Decimal(value) * (decimal.Decimal(10) ** scale)).to_integral_value())
    sign = 0x80 if unscaled < 0 else 0
    mag = abs(unscaled).to_bytes(16, 'big')
    # Four 32-bit words, most significant first, each stored little-endian.
    return bytes([sign]) + b''.join(mag[i:i + 4][::-1] for i in range(0, 16, 4))


def fixed_bytes(col, v):
    t = col.type
    if t == BYTE: return struct.pack('<B', v)
    if t == INT: return struct.pack('<h', v)
    if t == LONG: return struct.pack('<i', v)
    if t == MONEY: return struct.pack('<q', int(decimal.Decimal(v) * 10000))
    if t == FLOAT: return struct.pack('<f', v)
    if t == DOUBLE: return struct.pack('<d', v)
    if t == DATETIME: return struct.pack('<d', v if isinstance(v, float) else date_days(v))
    if t == GUID: return uuid.UUID(v).bytes_le
    if t == NUMERIC: return numeric_bytes(v, col.scale)
    raise ValueError(t)


# --- pages --------------------------------------------------------------------------------

class Writer:
    def __init__(self, version):
        self.f = Format(version)
        self.pages = {}  # page number -> bytearray
        self.next_page = 1

    def alloc(self):
        n = self.next_page
        self.next_page += 1
        self.pages[n] = bytearray(self.f.pg)
        return n

    def data_page(self, n, owner, rows, deleted=()):
        """Lays rows out from the end of page n; owner is the definition page, or the bytes
        b'LVAL' for a long-value page."""
        f, p = self.f, self.pages[n]
        p[0], p[1] = 1, 1
        p[4:8] = owner if isinstance(owner, bytes) else struct.pack('<I', owner)
        struct.pack_into('<H', p, f.rowcount_at, len(rows))
        end = f.pg
        for i, r in enumerate(rows):
            start = end - len(r)
            p[start:end] = r
            struct.pack_into('<H', p, f.rowcount_at + 2 + 2 * i, start | (0x4000 if i in deleted else 0))
            end = start
        free = end - (f.rowcount_at + 2 + 2 * len(rows))
        assert free >= 0, 'page %d overfull' % n
        struct.pack_into('<H', p, 2, free)

    def room(self, nrows, used):
        return self.f.pg - (self.f.rowcount_at + 2 + 2 * nrows) - used


class LongValues:
    """Packs long values (memo and OLE data) into LVAL pages, one row per piece. Pages are
    filled in order and written out by finish()."""

    def __init__(self, w):
        self.w, self.page_rows, self.page = w, {}, None

    def _put(self, row):
        """Places a row on the current page or a fresh one; returns its pointer."""
        rows = self.page_rows.get(self.page, [])
        if self.page is None or self.w.room(len(rows) + 1, sum(len(r) for r in rows)) < len(row):
            self.page = self.w.alloc()
            self.page_rows[self.page] = rows = []
        rows.append(row)
        return (self.page << 8) | (len(rows) - 1)

    def store(self, data, inline_limit, chain_piece=None):
        """The 12-byte field header for data, plus the inline data when it fits in
        inline_limit bytes. chain_piece forces a chain of pieces of at most that size."""
        if len(data) <= inline_limit:
            return struct.pack('<III', len(data) | LV_INLINE << 24, 0, 0) + data
        whole = self.w.f.pg - (self.w.f.rowcount_at + 4)
        if chain_piece is None and len(data) <= whole:
            ptr = self._put(bytes(data))
            return struct.pack('<III', len(data) | LV_SINGLE << 24, ptr, 0)
        piece = chain_piece or whole - 4
        chunks = [data[i:i + piece] for i in range(0, len(data), piece)]
        # Each piece is a row "pointer to the next piece (0 at the end), bytes".
        ptrs = [self._put(bytes(4) + c) for c in chunks]
        for i, p in enumerate(ptrs):
            nxt = ptrs[i + 1] if i + 1 < len(ptrs) else 0
            row = self.page_rows[p >> 8][p & 0xFF]
            self.page_rows[p >> 8][p & 0xFF] = struct.pack('<I', nxt) + row[4:]
        return struct.pack('<III', len(data) | LV_CHAIN << 24, ptrs[0], 0)

    def finish(self):
        for n, rows in self.page_rows.items():
            self.w.data_page(n, b'LVAL', rows)


def write_row(f, table, values, lv):
    cols = table.cols
    ncols = len(cols)
    fixed = bytearray()
    var = []
    mask = bytearray((ncols + 7) // 8)
    for num, (c, v) in enumerate(zip(cols, values)):
        present = v is not None
        if c.type == BOOL:
            present = bool(v)
        if present:
            mask[num // 8] |= 1 << (num % 8)
        if c.fixed:
            size = FIXED_SIZE[c.type]
            fixed += fixed_bytes(c, v) if (v is not None and c.type != BOOL) else bytes(size)
        else:
            if v is None:
                data = b''
            elif c.type == TEXT:
                data = encode_text(f, v, c.compress)
            elif c.type == BINARY:
                data = bytes(v)
            elif c.type == MEMO:
                text, how = (v, None) if isinstance(v, str) else v
                data = lv.store(encode_text(f, text, c.compress), *lv_args(how))
            else:  # OLE
                data_b, how = (v, None) if isinstance(v, (bytes, bytearray)) else v
                data = lv.store(bytes(data_b), *lv_args(how))
            var.append(data)
    head = struct.pack('<H', ncols) if f.jet4 else bytes([ncols])
    body = head + fixed
    offs = []
    for d in var:
        offs.append(len(body))
        body += d
    offs.append(len(body))
    if f.jet4:
        tail = b''.join(struct.pack('<H', o) for o in reversed(offs)) + struct.pack('<H', len(var))
        return bytes(body + tail + mask)
    # Jet 3: one byte per offset; a row longer than 256 bytes also lists, in a jump table
    # between the offsets and the variable-column count, the index of the first offset past
    # each 256-byte boundary.
    tail_len = len(offs) + 1 + len(mask)
    jumps = (len(body) + tail_len - 1) // 256
    if jumps:
        tail_len += jumps
        jumps = (len(body) + tail_len - 1) // 256
        assert (len(body) + tail_len - 1) // 256 == jumps and len(body) // 256 == jumps, \
            'Jet 3 row length would need a dummy jump entry'
    table_j = []
    for k in range(1, jumps + 1):
        table_j.append(next(i for i, o in enumerate(offs) if o >= 256 * k))
    return bytes(body + bytes(o & 0xFF for o in reversed(offs)) + bytes(reversed(table_j)) +
                 bytes([len(var)]) + mask)


def lv_args(how):
    # how: None (inline when short, else one page or a chain), 'page' (never inline),
    # ('chain', n) (a chain of pieces of n bytes).
    if how is None:
        return (64, None)
    if how == 'page':
        return (-1, None)
    return (-1, how[1])


def table_definition(f, table, nrows, usage_ptr, free_ptr):
    """The definition's bytes as one run, as if pages had no headers after the first."""
    p = bytearray(f.cols_at)
    p[0], p[1] = 2, 1
    if not f.jet4:
        p[2:4] = b'VC'
    nvar = sum(1 for c in table.cols if not c.fixed)
    ttype = 0x53 if table.system else 0x4e
    if f.jet4:
        struct.pack_into('<I', p, 16, nrows)
        p[40] = ttype
        struct.pack_into('<HHH', p, 41, len(table.cols), nvar, len(table.cols))
        struct.pack_into('<II', p, 47, 0, 0)
        struct.pack_into('<II', p, 55, usage_ptr, free_ptr)
    else:
        struct.pack_into('<I', p, 12, nrows)
        p[20] = ttype
        struct.pack_into('<HHH', p, 21, len(table.cols), nvar, len(table.cols))
        struct.pack_into('<II', p, 27, 0, 0)
        struct.pack_into('<II', p, 35, usage_ptr, free_ptr)
    # Places: fixed columns at increasing offsets, variable ones numbered in column order.
    fixed_off, var_num, place = 0, 0, []
    for c in table.cols:
        if c.fixed:
            place.append((var_num, fixed_off))
            fixed_off += FIXED_SIZE[c.type]
        else:
            place.append((var_num, 0))
            var_num += 1
    for num in table.entry_order:
        c = table.cols[num]
        vnum, foff = place[num]
        if c.type == TEXT:
            size = c.size * (2 if f.jet4 else 1)
        elif c.type == BINARY:
            size = c.size
        elif c.fixed:
            size = FIXED_SIZE[c.type]
        else:
            size = 0
        flags = 0x03 if c.fixed else 0x02
        e = bytearray(f.col_entry)
        e[0] = c.type
        if f.jet4:
            e[1:5] = struct.pack('<I', 0x659)
            struct.pack_into('<HHH', e, 5, num, vnum, num)
            if c.type == NUMERIC:
                e[11], e[12] = c.precision, c.scale
            elif c.type in (TEXT, MEMO):
                struct.pack_into('<H', e, 11, 0x409)
            e[15] = flags
            if c.type in (TEXT, MEMO) and c.compress:
                e[16] = 0x01
            struct.pack_into('<HH', e, 21, foff, size)
        else:
            e[1] = num
            struct.pack_into('<HH', e, 3, vnum, num)
            if c.type in (TEXT, MEMO):
                struct.pack_into('<H', e, 7, 0x409)
            e[13] = flags
            struct.pack_into('<HH', e, 14, foff, size)
        p += e
    for num in table.entry_order:
        name = table.cols[num].name
        if f.jet4:
            n = name.encode('utf-16le')
            p += struct.pack('<H', len(n)) + n
        else:
            n = name.encode('cp1252')
            p += bytes([len(n)]) + n
    p += b'\xff\xff'
    return p


def definition_pages(w, first, body):
    """Spreads a definition over page first and continuation pages that carry it on from
    their offset 8; each page's offset 4 names the next one."""
    f = w.f
    pages = [first]
    chunks = [body[:f.pg]]
    rest = body[f.pg:]
    while rest:
        chunks.append(rest[:f.pg - 8])
        rest = rest[f.pg - 8:]
        pages.append(w.alloc())
    total = len(body) if f.jet4 else len(body) - 8
    for i, (n, c) in enumerate(zip(pages, chunks)):
        p = w.pages[n]
        if i == 0:
            p[:len(c)] = c
            struct.pack_into('<I', p, 8, total)
        else:
            p[0], p[1] = 2, 1
            if not f.jet4:
                p[2:4] = b'VC'
            p[8:8 + len(c)] = c
        struct.pack_into('<I', p, 4, pages[i + 1] if i + 1 < len(pages) else 0)
    return pages


CATALOG_COLS = [Col('Id', LONG), Col('ParentId', LONG), Col('Name', TEXT, 255), Col('Type', INT),
                Col('DateCreate', DATETIME), Col('DateUpdate', DATETIME), Col('Owner', BINARY, 255),
                Col('Flags', LONG), Col('Database', MEMO), Col('Connect', MEMO),
                Col('ForeignName', TEXT, 255), Col('RmtInfoShort', BINARY, 255),
                Col('RmtInfoLong', OLE), Col('Lv', OLE), Col('LvProp', OLE), Col('LvModule', OLE),
                Col('LvExtra', OLE)]
TABLES_FOLDER, CREATED = 0x0F000001, datetime.datetime(2026, 12, 13, 4, 0, 0)


def write_database(path, version, tables):
    """Writes a database holding tables (a list of Table) to path."""
    w = Writer(version)
    f = w.f
    maps_page = w.alloc()        # page 1: the usage maps of every table
    catalog_page = w.alloc()     # page 2: MSysObjects' definition
    assert catalog_page == 2
    tdef_pages = {t.name: w.alloc() for t in tables}
    lv = LongValues(w)
    owned = {}
    for t in tables:
        pages, page_rows, used = [], [], 0
        rows_bytes = [write_row(f, t, r, lv) for r in t.rows]
        for i, rb in enumerate(rows_bytes):
            if not pages or w.room(len(page_rows) + 1, used) < len(rb):
                if pages:
                    w.data_page(pages[-1], tdef_pages[t.name], page_rows, pending_deleted)
                pages.append(w.alloc())
                page_rows, used, pending_deleted = [], 0, set()
            if i in t.deleted:
                pending_deleted.add(len(page_rows))
            page_rows.append(rb)
            used += len(rb)
        if pages:
            w.data_page(pages[-1], tdef_pages[t.name], page_rows, pending_deleted)
        owned[t.name] = pages
    lv.finish()

    # The catalog: the Tables folder, MSysObjects itself and one row per table.
    catalog = Table('MSysObjects', CATALOG_COLS, [], system=True,
                    entry_order=sorted(range(len(CATALOG_COLS)), key=lambda i: CATALOG_COLS[i].name))

    def obj(id_, parent, name, type_, flags):
        return [id_, parent, name, type_, CREATED, CREATED, None, flags] + [None] * 9
    catalog.rows = [obj(TABLES_FOLDER, 0x0F000000, 'Tables', 3, -0x80000000),
                    obj(2, TABLES_FOLDER, 'MSysObjects', 1, -0x7FFFFFFE)]
    catalog.rows += [obj(tdef_pages[t.name], TABLES_FOLDER, t.name, 1, -0x7FFFFFFE if t.system else 0)
                     for t in tables]
    catalog_data = w.alloc()
    w.data_page(catalog_data, catalog_page, [write_row(f, catalog, r, lv) for r in catalog.rows])
    owned['MSysObjects'] = [catalog_data]

    # Definitions, with usage maps (type 0: start page 0 and a bitmap of the owned pages)
    # and empty free-space maps, two rows per table on the maps page.
    last = w.next_page + 64
    map_rows = []

    def bitmap(pages):
        bits = bytearray((last + 7) // 8)
        for n in pages:
            bits[n // 8] |= 1 << (n % 8)
        return b'\0' + struct.pack('<I', 0) + bytes(bits)
    for t in [catalog] + tables:
        n = catalog_page if t is catalog else tdef_pages[t.name]
        usage, free = (maps_page << 8) | len(map_rows), (maps_page << 8) | (len(map_rows) + 1)
        map_rows += [bitmap(owned[t.name]), bitmap([])]
        definition_pages(w, n, table_definition(f, t, len(t.rows) - len(t.deleted), usage, free))
    w.data_page(maps_page, 0, map_rows)

    hdr = bytearray(open(os.path.join(FIXTURES, 'mdb', 'callbook-tiny.mdb'), 'rb').read()[:f.pg])
    if not f.jet4:
        hdr[0x14:0x18] = b'\0\0\0\0'
    out = bytearray(hdr)
    for n in range(1, w.next_page):
        out += w.pages[n]
    with open(path, 'wb') as fh:
        fh.write(out)
    return len(out)
