"""The table countryalias (alias, country, kind, source): every way an origin or
destination is written that names one row of country1.

Kinds, in the order they claim a text:
- name: the country1 name itself;
- short: that name without a state word (共和國, 聯邦, 王國, 城國, a final 國) or
  the prefix 多民族, and each part of a name with a part in brackets;
- simplified: the customs list's own Simplified name;
- former: a name the customs list used before the current one;
- customs: the list's three-digit customs code;
- iso3, iso2: the ISO 3166-1 codes;
- hk, mo, tw, mainland: names used in Hong Kong, Macao, Taiwan and the Mainland
  (short, official and other names), from country_names.csv;
- english: English names, from the customs list and country_names.csv;
- variant: a Chinese alias written with the other of 台 and 臺.

Texts are compared folded: characters through the search's fold table (Traditional and
variant forms to one form), full-width ASCII to ASCII, letters to lower case, blanks
removed.  An alias whose folded text another country already claims is dropped (both
when neither is a country1 name), as is an alias of one character; the dropped ones are
returned for the notes.
"""

import csv
import os

HERE = os.path.dirname(os.path.abspath(__file__))
NAMES = os.path.join(HERE, 'country_names.csv')

HEADER = ['alias', 'country', 'kind', 'source']
KINDS = ['name', 'short', 'simplified', 'former', 'customs', 'iso3', 'iso2', 'hk', 'mo', 'tw',
         'mainland', 'english', 'variant']

# The source's codes that are not (or no longer) the ISO 3166-1 code of the entry.
ISO3_FIX = {'NVM': 'VNM', 'ROM': 'ROU'}
# English names of the customs list that are misspelt there; the ISO list has them right.
ENGLISH_MISSPELT = {'Bahrian', 'Azerbai jan', '"Cote d\'lvoire"', 'Central African Republic.',
                    'Saint.Pierre and Miquelon', 'Conutries of Neutral Package'}
# Names that people use for either of two rows: left out so that they fail with the
# candidates instead of naming one silently.
AMBIGUOUS = {'刚果': '剛果(布) and 剛果(金)', 'congo': '剛果(布) and 剛果(金)'}
TRADITIONAL = ('name', 'short', 'hk', 'mo', 'tw')
STATE_SUFFIXES = ('聯邦民主共和國', '民主共和國', '共和國', '聯邦', '王國', '城國', '國')
STATE_PREFIXES = ('多民族',)


def read_names():
    with open(NAMES, encoding='utf-8', newline='') as f:
        rows = list(csv.DictReader(f))
    for i, r in enumerate(rows, 2):
        if r['kind'] not in KINDS or not r['alias'] or not r['iso3'] or not r['source']:
            raise ValueError('country_names.csv line %d: %r' % (i, r))
    return rows


def folder(fold_map):
    def fold(text):
        out = []
        for c in text:
            c = fold_map.get(c, c)
            o = ord(c)
            if 0xFF01 <= o <= 0xFF5E:
                c = chr(o - 0xFEE0)
            if c.isspace():
                continue
            out.append(c.lower() if 'A' <= c <= 'Z' else c)
        return ''.join(out)
    return fold


def short_forms(name):
    out = []
    if '(' in name and name.endswith(')'):
        head, inner = name[:-1].split('(', 1)
        out += [head, inner]
    short = name
    for p in STATE_PREFIXES:
        if short.startswith(p):
            short = short[len(p):]
    for s in STATE_SUFFIXES:
        if short.endswith(s):
            short = short[:-len(s)]
            break
    if short != name:
        out.append(short)
    return [s for s in out if len(s) >= 2]


def rows(countries, country_name, renamed, catch_all, fold_map, names=None):
    """countries: the source rows (current names); country_name(cn) gives the country1 name;
    renamed {old: new} Simplified names; catch_all(cn) is true for the entries that are not a
    country; names the rows of country_names.csv (read when None).  Returns (rows, dropped)."""
    fold = folder(fold_map)
    names = read_names() if names is None else names
    by_iso = {}
    for r in names:
        by_iso.setdefault(r['iso3'], []).append(r)
    old = {new: o for o, new in renamed.items()}
    cand = []   # (kind, alias, country, source)
    for c in countries:
        cn = c['name_cn']
        name = country_name(cn)
        iso3 = ISO3_FIX.get(c['iso3'], c['iso3'])
        cand.append(('name', name, name, 'country1'))
        if not catch_all(cn):
            cand += [('short', s, name, 'country1') for s in short_forms(name)]
        cand.append(('simplified', cn, name, 'countries-2018'))
        if cn in old:
            cand.append(('former', old[cn], name, 'countries-2018'))
        cand.append(('customs', c['customs_code'], name, 'countries-2018'))
        if iso3:
            cand.append(('iso3', iso3, name, 'countries-2018' if iso3 == c['iso3'] else 'iso3166'))
        if c['name_en'] and c['name_en'] not in ENGLISH_MISSPELT and not catch_all(cn):
            cand.append(('english', ' '.join(c['name_en'].split()), name, 'countries-2018'))
        for r in by_iso.pop(iso3, []) if iso3 else []:
            cand.append((r['kind'], r['alias'], name, r['source']))
    if by_iso:
        raise ValueError('country_names.csv: codes not in the customs list: %s' % sorted(by_iso))
    # The other of 台 and 臺 in every Chinese alias that has one.
    cand += [('variant', a.translate(str.maketrans('台臺', '臺台')), n, 'variant')
             for k, a, n, s in list(cand) if k in TRADITIONAL and ('台' in a or '臺' in a)]
    cand.sort(key=lambda x: KINDS.index(x[0]))

    claimed = {}   # folded -> the country it names
    listed = set()
    contested = {}  # folded -> the countries that claim it, when no country1 name is it
    dropped = []
    for k, a, n, s in cand:
        f = fold(a)
        if k == 'name':
            if f in claimed:
                raise ValueError('country1 names %s and %s fold alike' % (claimed[f], n))
            claimed[f] = n
            listed.add(f)
        elif len(a) < 2 or f in AMBIGUOUS:
            dropped.append((a, n, 'one character' if len(a) < 2 else 'names ' + AMBIGUOUS[f]))
        elif claimed.setdefault(f, n) != n:
            dropped.append((a, n, 'is the name of ' + claimed[f] if f in listed else 'also names ' + claimed[f]))
            if f not in listed:
                contested.setdefault(f, {claimed[f]}).add(n)
    for f, ns in contested.items():
        dropped += [(a, n, 'names ' + ' and '.join(sorted(ns))) for k, a, n, s in cand if fold(a) == f]
        del claimed[f]
    out = []
    seen = {}  # (alias, country) -> its row: the first kind, every source
    for k, a, n, s in cand:
        f = fold(a)
        if claimed.get(f) != n or (k != 'name' and (len(a) < 2 or f in AMBIGUOUS)):
            continue
        if (a, n) in seen:
            row = seen[(a, n)]
            if s not in row[3].split(' '):
                row[3] += ' ' + s
            continue
        seen[(a, n)] = [a, n, k, s]
        out.append(seen[(a, n)])
    return out, sorted(set(d for d in dropped if claimed.get(fold(d[0])) != d[1]))
