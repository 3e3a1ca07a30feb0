#!/usr/bin/python3
"""What is controlled behind a tariff line: the entries of the dual-use
catalogue, the precursor chemicals and customs' classification decisions.

Usage: controlled.py import DUAL_JSON PRECURSOR_JSON DECISIONS_JSON

`import` reads the three files of the public data repository (see NOTES) and
writes the reviewed source tables of this folder, in Simplified characters as
published: dualitem_zh.csv, precursor_zh.csv, decision_zh.csv.  derive.py
then converts them (write_tables) into data/dualitem.csv, data/precursor.csv,
data/decision.csv and the search words data/controlname.csv.

Rules of the import (data/NOTES.md repeats them):
- texts lose the line breaks and the blanks the PDF extraction put between
  Chinese characters; blanks between two Latin letters or digits stay;
- a dual-use entry without an HS code leads to no line and is left out; an
  entry with several codes is one row per code; repeated (code, name) pairs
  are one row; a name that runs two or more other names of its code together
  (a merged cell of the PDF table) is left out;
- the category is the control number where the entry has one, else the
  chemical schedule its description names;
- a decision is taken only when its code and its classification result agree
  and its code begins a line of the 2026 tariff (the others are listed in the
  notes with the reason).
"""

import csv
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DUAL = os.path.join(HERE, 'dualitem_zh.csv')
PRECURSOR = os.path.join(HERE, 'precursor_zh.csv')
DECISION = os.path.join(HERE, 'decision_zh.csv')

DUAL_HEADER = ['code', 'name', 'techdesc', 'category', 'regime', 'licence', 'source']
PRECURSOR_HEADER = ['code', 'name', 'category', 'source']
DECISION_HEADER = ['id', 'code', 'name', 'description', 'reasoning', 'rules', 'announcement', 'date', 'aliases']

# The precursor file's three lists, as the repository names them.
PRECURSOR_LISTS = {
    'sheet1': '易制毒化学品进出口管理目录',
    'uscanada': '对特定国家（美国、加拿大）出口管制的易制毒化学品',
    'myanmar': '对特定国家（缅甸等）出口管制的易制毒化学品',
}
PRECURSOR_SOURCE = '数据仓库 Hdycz0921/hscode-data v2.0.3/dual/precursor.json'
# A plain misspelling of the source.
REGIME_FIX = {'瓦色列定（Wassenaar）': '瓦森纳协定（Wassenaar）'}
SCHEDULE_RE = re.compile(r'^第[一二三]类：可作为[^：]*化学品')

_WIDE = r'[\u2000-\u206f\u3000-\u303f\u3400-\u9fff\uff00-\uffef]'
_BLANK_BEFORE = re.compile(r'\s+(?=%s)' % _WIDE)
_BLANK_AFTER = re.compile(r'(?<=%s)\s+' % _WIDE)


def clean(text):
    t = ' '.join((text or '').replace('\r', ' ').replace('\n', ' ').split())
    return _BLANK_AFTER.sub('', _BLANK_BEFORE.sub('', t))


def dual_rows(entries):
    rows, seen = [], set()
    for e in entries:
        name = clean(e['name'])
        tech = clean(e['techSpec'])
        schedule = SCHEDULE_RE.match(tech)
        category = clean(e['code']) or (schedule.group(0) if schedule else '')
        techdesc = '' if tech in (name, category) else tech
        regime = '、'.join(REGIME_FIX.get(r, r) for r in e['intlRegime'])
        for code in e['hsCodes']:
            if (code, name) in seen:
                continue
            seen.add((code, name))
            rows.append([code, name, techdesc, category, regime, clean(e['licenseType']), clean(e['source'])])
    names = {}
    for r in rows:
        names.setdefault(r[0], []).append(r[1])
    return [r for r in rows if not merged_cell(r[1], names[r[0]])]


def merged_cell(name, names):
    """The name holds two or more other names of the same code."""
    return sum(1 for n in names if n != name and len(n) >= 4 and n in name) >= 2


def precursor_rows(lists):
    rows = []
    for key, title in PRECURSOR_LISTS.items():
        for e in lists[key]:
            rows.append([e['h'], clean(e['s']), title, PRECURSOR_SOURCE])
    return rows


def decision_rows(data, line_codes):
    """(rows, left out as (id, name, reason))."""
    rows, left = [], []
    for e in data['decisions']:
        code = e['hs']
        result = e['result'].replace('.', '')
        if code != result:
            left.append((e['id'], e['name'], 'code %s, result %s' % (code, e['result'])))
            continue
        if not any(c.startswith(code) for c in line_codes):
            left.append((e['id'], e['name'], '%s begins no line of the 2026 tariff' % code))
            continue
        heading = re.search(r'品目(\d{4})', e['reason'])
        if heading and heading.group(1) != code[:4]:
            left.append((e['id'], e['name'], 'code %s, reasoning names heading %s' % (code, heading.group(1))))
            continue
        year = re.search(r'(\d{4})年', e['announcement'])
        rows.append([e['id'], code, clean(e['name']), clean(e['desc']), clean(e['reason']),
                     '、'.join(e['rules']), clean(e['announcement']), year.group(1) if year else '',
                     '|'.join(clean(t) for t in e['tags'])])
    return rows, left


def read(path):
    with open(path, encoding='utf-8', newline='') as f:
        return list(csv.DictReader(f))


def write(path, header, rows):
    with open(path, 'w', encoding='utf-8', newline='') as f:
        w = csv.writer(f, lineterminator='\n')
        w.writerow(header)
        w.writerows(rows)


def import_sources(dual_json, precursor_json, decisions_json, line_codes):
    with open(dual_json, encoding='utf-8') as f:
        dual = json.load(f)
    with open(precursor_json, encoding='utf-8') as f:
        prec = json.load(f)
    with open(decisions_json, encoding='utf-8') as f:
        dec = json.load(f)
    write(DUAL, DUAL_HEADER, dual_rows(dual))
    write(PRECURSOR, PRECURSOR_HEADER, precursor_rows(prec))
    rows, left = decision_rows(dec, line_codes)
    write(DECISION, DECISION_HEADER, rows)
    for i, name, why in left:
        print('left out %s %s: %s' % (i, name, why))


# A name ending in brackets lists its other names there: 胡椒醛（洋茉莉醛、…、天芥菜精）.  Brackets
# inside a name are part of the chemical name and stay.
_TRAILING = re.compile(r'(.+?)[（(]([^（）()]*)[）)]')
_ALIAS_SPLIT = re.compile(r'、|；|又名')


def aliases(name):
    """The name itself, its part before the trailing brackets, the names these list and the parts
    of a name "芥子气：二（2-氯乙基）硫醚" (a common name and the chemical one)."""
    out = [name]
    m = _TRAILING.fullmatch(name)
    if m:
        out.append(m.group(1).strip())
        for a in _ALIAS_SPLIT.split(m.group(2)):
            a = a.strip().removesuffix('等')
            if len(a) >= 2:
                out.append(a)
    for part in re.split('[：:]', name):
        if len(part.strip()) >= 2 and part.strip() != name:
            out.append(part.strip())
    return [a for a in dict.fromkeys(out) if a]


def source_tables():
    return read(DUAL), read(PRECURSOR), read(DECISION)


def reviewed_texts():
    """(where, text) of the short texts: they go through the phrase review like every tariff text."""
    dual, prec, dec = source_tables()
    out = []
    for r in dual:
        out += [('dualitem ' + r['code'], r[k]) for k in ('name', 'category', 'regime', 'licence', 'source')]
    for r in prec:
        out += [('precursor ' + r['code'], r[k]) for k in ('name', 'category', 'source')]
    for r in dec:
        out += [('decision ' + r['id'], r[k]) for k in ('name', 'description', 'reasoning', 'rules',
                                                         'announcement')]
    return [(w, t) for w, t in out if t]


def long_texts():
    """The dual-use technical descriptions: converted the same way, outside the phrase review."""
    dual, _, _ = source_tables()
    return [r['techdesc'] for r in dual if r['techdesc']]


def check_codes(line_codes):
    """Problems naming each entry whose code is not a line (a decision: begins no line)."""
    codes = set(line_codes)
    dual, prec, dec = source_tables()
    bad = ['dualitem %s: %s is not a line of the tariff' % (r['name'], r['code'])
           for r in dual if r['code'] not in codes]
    bad += ['precursor %s: %s is not a line of the tariff' % (r['name'], r['code'])
            for r in prec if r['code'] not in codes]
    bad += ['decision %s %s: %s begins no line of the tariff' % (r['id'], r['name'], r['code'])
            for r in dec if not any(c.startswith(r['code']) for c in codes)]
    return bad


def write_tables(outdir, line_codes, to_traditional, write_csv):
    """data/dualitem, precursor, decision and controlname; returns {table: rows}."""
    bad = check_codes(line_codes)
    if bad:
        raise SystemExit('\n'.join(bad))
    dual, prec, dec = source_tables()
    texts = [t for _, t in reviewed_texts()] + long_texts() + [a for r in dec for a in r['aliases'].split('|')]
    texts += [a for r in dual + prec for a in aliases(r['name'])]
    tr = to_traditional(texts)
    n = {}
    n['dualitem'] = write_csv(outdir, 'dualitem', DUAL_HEADER,
                              [[r['code']] + [tr[r[k]] for k in DUAL_HEADER[1:]] for r in dual])
    n['precursor'] = write_csv(outdir, 'precursor', PRECURSOR_HEADER,
                               [[r['code']] + [tr[r[k]] for k in PRECURSOR_HEADER[1:]] for r in prec])
    n['decision'] = write_csv(outdir, 'decision', DECISION_HEADER[:-1],
                              [[r['id'], r['code']] + [tr[r[k]] for k in DECISION_HEADER[2:7]] + [r['date']]
                               for r in dec])
    # Search words: every name and alias with the code it leads to; the database folds them.
    words, seen = [], set()
    for kind, rows in (('dualitem', dual), ('precursor', prec)):
        for r in rows:
            for a in aliases(r['name']):
                if (tr[a], r['code']) not in seen:
                    seen.add((tr[a], r['code']))
                    words.append([tr[a], r['code'], kind])
    for r in dec:
        for a in [r['name']] + r['aliases'].split('|'):
            if a and (tr[a], r['code']) not in seen:
                seen.add((tr[a], r['code']))
                words.append([tr[a], r['code'], 'decision'])
    n['controlname'] = write_csv(outdir, 'controlname', ['word', 'target', 'kind'], words)
    return n


def main(argv):
    if len(argv) != 5 or argv[1] != 'import':
        print(__doc__)
        return 2
    # The bundled tariff's lines: a decision must begin one of them.
    with open(os.path.join(HERE, '..', '..', 'data', 'zy.csv'), encoding='utf-8', newline='') as f:
        line_codes = [r['codehs'] + r['code_s'] for r in csv.DictReader(f)]
    import_sources(argv[2], argv[3], argv[4], line_codes)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
