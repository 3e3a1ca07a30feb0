"""Trade remedies at import: the tables `remedy` and `remedyfirm`.

The facts are kept by hand in `remedies_zh.csv` (one row per measure and origin group, with the
announcement, the dates, the tariff numbers and the source) and `remedy_firms_zh.csv` (the
companies named with their own rate). Here they are checked against the tariff and the country
list and written out with one row per measure and country, so the tax engine matches an origin
by name and never has to know which countries a group holds.
"""

import csv
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))

# The member states of the European Union, as the country list names them.
GROUPS = {
    '歐盟': ['德國', '法國', '意大利', '荷蘭', '比利時', '盧森堡', '丹麥', '愛爾蘭', '希臘', '葡萄牙',
           '西班牙', '奧地利', '芬蘭', '瑞典', '波蘭', '捷克', '斯洛伐克', '匈牙利', '斯洛文尼亞',
           '愛沙尼亞', '拉脫維亞', '立陶宛', '馬耳他', '塞浦路斯', '保加利亞', '羅馬尼亞', '克羅地亞'],
}
# Every origin the measure does not name otherwise (a safeguard on all imports).
ANY = '*'
KINDS = ('AD', 'CVD', 'SG')
HEADER = ['id', 'kind', 'name', 'origin', 'rate', 'start', 'end', 'review', 'announcement', 'codes',
          'lines', 'partial', 'quota', 'check', 'source']
FIRM_HEADER = ['id', 'origin', 'company', 'rate', 'undertaking', 'check']
DATE = re.compile(r'\d{4}-\d{2}-\d{2}')


def read(name):
    with open(os.path.join(HERE, name), encoding='utf-8', newline='') as f:
        return list(csv.DictReader(f))


def origins(text, countries, where):
    out = []
    for o in text.split():
        if o in GROUPS:
            out += GROUPS[o]
        else:
            out.append(o)
    for o in out:
        if o != ANY and o not in countries:
            raise ValueError('%s: origin %r is not in country1' % (where, o))
    return out


def tables(codes10, countries):
    """(remedy rows, remedyfirm rows); codes10 is the set of ten-digit tariff lines, countries the
    country1 names. Raises on a fact that does not fit the tariff."""
    headings = {c[:8] for c in codes10}
    measures, seen = [], set()
    for i, r in enumerate(read('remedies_zh.csv'), 2):
        where = 'remedies_zh.csv line %d (%s)' % (i, r['id'])
        if r['kind'] not in KINDS:
            raise ValueError('%s: kind %r' % (where, r['kind']))
        if not r['source'] or not r['announcement']:
            raise ValueError('%s: a measure needs its announcement and source' % where)
        for d in ('start', 'end', 'review'):
            if r[d] and not DATE.fullmatch(r[d]):
                raise ValueError('%s: %s %r' % (where, d, r[d]))
        if not r['start'] or (r['end'] and r['end'] < r['start']):
            raise ValueError('%s: dates %r to %r' % (where, r['start'], r['end']))
        for c in r['codes'].split():
            if len(c) != 8 or c not in headings:
                raise ValueError('%s: tariff number %s not in the tariff' % (where, c))
        for c in r['lines'].split():
            if c not in codes10 or c[:8] not in r['codes'].split():
                raise ValueError('%s: line %s not in the tariff or not under its numbers' % (where, c))
        rate = float(r['rate']) if r['rate'] else None
        for o in origins(r['origins'], countries, where):
            if (r['id'], o) in seen:
                raise ValueError('%s: origin %s twice' % (where, o))
            seen.add((r['id'], o))
            measures.append([r['id'], r['kind'], r['name'], o, rate, r['start'], r['end'] or None,
                             r['review'] or None, r['announcement'], r['codes'], r['lines'] or None,
                             r['partial'] or None, r['quota'] or None, r['check'] or None, r['source']])
    firms = []
    for i, r in enumerate(read('remedy_firms_zh.csv'), 2):
        where = 'remedy_firms_zh.csv line %d (%s)' % (i, r['id'])
        for o in origins(r['origins'], countries, where):
            if (r['id'], o) not in seen:
                raise ValueError('%s: no measure %s for %s' % (where, r['id'], o))
            firms.append([r['id'], o, r['company'], float(r['rate']), r['undertaking'] or None,
                          r['check'] or None])
    return measures, firms


def fmt(x):
    return None if x is None else ('%.12g' % x)


def csv_rows(rows, rate_col):
    return [r[:rate_col] + [fmt(r[rate_col])] + r[rate_col + 1:] for r in rows]


def notes_block(measures, firms):
    """One line per measure and origin group for NOTES.md."""
    kind = {'AD': 'anti-dumping', 'CVD': 'countervailing', 'SG': 'safeguard'}
    grouped = {}
    for r in read('remedies_zh.csv'):
        grouped.setdefault(r['id'], []).append(r)
    named = {}
    for f in firms:
        named.setdefault(f[0], set()).add(f[1])
    out = ['| measure | kind | origins | all others % | in force | lines | unconfirmed (check) | source |',
           '|---|---|---|---|---|---|---|---|']
    for mid, rows in grouped.items():
        r = rows[0]
        span = '%s to %s' % (r['start'], r['end'] or '(none known)')
        if r['review']:
            span += ', expiry review from %s' % r['review']
        rates = '; '.join('%s %s' % (x['origins'], x['rate'] or '(not bundled)') for x in rows)
        lines = r['codes'] + (' (customs lines %s)' % r['lines'] if r['lines'] else '')
        checks = []
        for x in rows:
            if x['check'] and x['check'] not in checks:
                checks.append(x['check'])
        out.append('| %s (%s) | %s | %s | %s | %s | %s | %s | %s |' % (
            r['name'], r['announcement'], kind[r['kind']], '、'.join(x['origins'] for x in rows), rates,
            span, lines, '；'.join(checks), r['source']))
    return '\n'.join(out)
