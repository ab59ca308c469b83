# Writes tests/fuzz/corpus/jet/callbook-jet3.mdb: an Access 97 (Jet 3) database made by
# hand with the project's Jet file writer (tests/jet/seeds/jetfile.py), since no Jet 3
# fixture exists and no tool here writes one: a CALLBOOK table holding the rows of
# tiny.tsv as CP1252 text, values cut to 30 bytes.
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'jet', 'seeds'))
from jetfile import FIXTURES, TEXT, Col, Table, write_database  # noqa: E402

rows = []
for line in open(os.path.join(FIXTURES, 'packages', 'tiny.tsv'), encoding='utf-8').read().splitlines():
    row = []
    for v in line.split('\t')[:6]:
        if v == '\\N':
            row.append(None)
        else:
            row.append(v.replace('\\t', '\t').encode('cp1252', 'replace')[:30].decode('cp1252'))
    rows.append(row)
cols = [Col(n, TEXT, 255) for n in ['CALL', 'Name', 'QTH', 'Grid', 'State', 'Manager']]
out = os.path.join(HERE, 'corpus', 'jet', 'callbook-jet3.mdb')
print(write_database(out, 3, [Table('CALLBOOK', cols, rows)]), len(rows))
