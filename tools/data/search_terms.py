#!/usr/bin/python3
"""The tables behind the widened name search: character folding, everyday
words and the HS English descriptions.

- charfold (ch, fold): every Traditional or variant character and the one
  character both scripts fold to.  Traditional -> Simplified is many-to-one,
  so the Simplified form is the key: OpenCC's variant dictionaries first
  (TWVariantsRev, HKVariantsRev: 裡 -> 裏, 著 -> 着, 為 -> 爲), then its
  Traditional -> Simplified characters (TSCharacters, first candidate),
  repeated until nothing changes.  Only characters whose fold differs from
  themselves are listed.
- everyday (word, target, origin, reason): goods words the tariff does not
  use, each with the code prefix it leads to: the class1 goods names and the
  reviewed entries of everyday_zh.csv.  Words are search keys, never shown,
  so they stay as typed (Simplified); the database folds them.
- hsdesc (code, description): the HS 2022 English texts of the headings and
  six-digit subheadings.
"""

import csv
import os

import zhconv

HERE = os.path.dirname(os.path.abspath(__file__))
EVERYDAY = os.path.join(HERE, 'everyday_zh.csv')
VARIANT_DICTS = ('TWVariantsRev.ocd2', 'HKVariantsRev.ocd2')
MAX_FOLD_STEPS = 4


def fold_map():
    """{character: folded character} for every character that folds to another."""
    steps = [zhconv._opencc_dict(d) for d in VARIANT_DICTS] + [zhconv._opencc_dict('TSCharacters.ocd2')]
    chars = set()
    for d in steps:
        for k, v in d.items():
            chars.update(c for c in [k] + v if len(c) == 1)

    def one(c):
        for d in steps:
            v = d.get(c)
            if v and len(v[0]) == 1:
                c = v[0]
        return c

    out = {}
    for c in sorted(chars):
        f = c
        for _ in range(MAX_FOLD_STEPS):
            nxt = one(f)
            if nxt == f:
                break
            f = nxt
        else:
            raise ValueError('folding of %s does not settle' % c)
        if f != c:
            out[c] = f
    return out


def fold(text, fm):
    return ''.join(fm.get(c, c) for c in text)


def read_everyday(path=EVERYDAY):
    with open(path, encoding='utf-8', newline='') as f:
        return list(csv.DictReader(f))


def hs_descriptions(srcdir):
    rows = []
    with open(os.path.join(srcdir, 'hs2022', 'harmonized-system.csv'), encoding='utf-8-sig', newline='') as f:
        for r in csv.DictReader(f):
            if r['level'] in ('4', '6'):
                rows.append([r['hscode'], ' '.join(r['description'].split())])
    return rows


def write_tables(srcdir, outdir, class_rows, codes, write_csv):
    """Writes charfold, everyday and hsdesc; returns {table: rows}."""
    fm = fold_map()
    everyday = []
    for codehs, code_s, name in class_rows:
        everyday.append([name, codehs + (code_s or ''), 'class1', 'goods name of class1'])
    for r in read_everyday():
        everyday.append([r['word'], r['target'], r['origin'], r['reason']])
    for w, target, origin, reason in everyday:
        if not w or not reason:
            raise SystemExit('everyday word %r (%s): word and reason are required' % (w, target))
        if not any(c.startswith(target) for c in codes):
            raise SystemExit('everyday word %s: %s is not the beginning of any tariff line' % (w, target))
    n = {}
    n['charfold'] = write_csv(outdir, 'charfold', ['ch', 'fold'], sorted(fm.items()))
    n['everyday'] = write_csv(outdir, 'everyday', ['word', 'target', 'origin', 'reason'], everyday)
    n['hsdesc'] = write_csv(outdir, 'hsdesc', ['code', 'description'], hs_descriptions(srcdir))
    return n
