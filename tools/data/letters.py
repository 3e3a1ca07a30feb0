"""The supervision letters: the customs table of supervision certificates as data.

tools/data/letters_zh.csv holds one row per letter (current name, import and export side,
the document the audit lists, a condition, the ban flag, what it depends on, source);
letter_dest_zh.csv the destinations a letter is limited to (the targeted list of G);
inspection_zh.csv the inspection categories.  Texts are written in Traditional characters
and are not converted.  Derived tables: letter, letterdest, inspcode, lineinsp, docrule.
"""

import csv
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Texts of the used-machinery rule under today's law (see NOTES): no filing; pre-shipment
# inspection only for the goods of the published list; the prohibited list.
DOC_RULES = [
    ('used_machinery',
     '進口舊機電產品裝運前檢驗證書（僅限列入《進口舊機電產品檢驗監管措施清單》管理措施表2的貨物）#2、'),
    ('note_used_machinery',
     '#2提示：進口舊機電產品無需備案；列入《進口舊機電產品檢驗監管措施清單》管理措施表2的，'
     '須在裝運前取得裝運前檢驗證書，到貨後實施口岸查驗和目的地檢驗；'
     '列入《禁止進口的舊機電產品目錄》的禁止進口'),
]


def _read(name):
    with open(os.path.join(HERE, name), encoding='utf-8', newline='') as f:
        return list(csv.DictReader(f))


def read_letters():
    rows = _read('letters_zh.csv')
    seen = set()
    for r in rows:
        k = r['letter']
        if len(k) != 1 or k in seen:
            raise ValueError('letters_zh.csv: letter %r twice or not one character' % k)
        seen.add(k)
        if r['import'] not in ('0', '1') or r['export'] not in ('0', '1') or r['ban'] not in ('0', '1'):
            raise ValueError('letters_zh.csv: %s: import, export and ban are 0 or 1' % k)
        if r['import'] == r['export'] == '0':
            raise ValueError('letters_zh.csv: %s has no side' % k)
        if r['when'] not in ('', 'used', 'targeted'):
            raise ValueError('letters_zh.csv: %s: unknown condition %r' % (k, r['when']))
    return rows


def read_destinations(letters):
    rows = _read('letter_dest_zh.csv')
    known = {r['letter']: r for r in letters}
    for r in rows:
        if known.get(r['letter'], {}).get('when') != 'targeted':
            raise ValueError('letter_dest_zh.csv: %s is not a targeted letter' % r['letter'])
    return rows


def sides(letters):
    """(import letters, export letters) as sets."""
    return ({r['letter'] for r in letters if r['import'] == '1'},
            {r['letter'] for r in letters if r['export'] == '1'})


def side_text(imp, exp):
    return '進出口' if imp == '1' and exp == '1' else ('進口' if imp == '1' else '出口')


def check_lines(lines, letters):
    """Every letter a tariff line uses has a row: the error names the line and the letter."""
    known = {r['letter'] for r in letters}
    for ln in lines:
        for ch in ln.control:
            if ch not in known:
                raise ValueError('%s: supervision letter %r is not in letters_zh.csv' % (ln.code, ch))


def letter_tables(lines, countries):
    """Rows of letter, letterdest, inspcode, lineinsp and docrule."""
    letters = read_letters()
    check_lines(lines, letters)
    dest = read_destinations(letters)
    for r in dest:
        if r['co'] not in countries:
            raise ValueError('letter_dest_zh.csv: %s is not among the countries' % r['co'])
    letter = [[r['letter'], r['name'], side_text(r['import'], r['export']), r['doc'], r['when'] or None,
               r['ban']] for r in letters]
    letterdest = [[r['letter'], r['co'], r['since'], r['note'] or None] for r in dest]
    insp = _read('inspection_zh.csv')
    inspcode = [[r['code'], r['name'], side_text(r['import'], r['export'])] for r in insp]
    known_insp = {r['code'] for r in insp}
    lineinsp = []
    for ln in lines:
        codes = ''.join(ch for ch in ln.insp if ch.isalnum())
        for ch in codes:
            if ch not in known_insp:
                raise ValueError('%s: inspection category %r is not in inspection_zh.csv' % (ln.code, ch))
        if codes:
            lineinsp.append([ln.code, codes])
    return {'letter': letter, 'letterdest': letterdest, 'inspcode': inspcode, 'lineinsp': lineinsp,
            'docrule': [list(r) for r in DOC_RULES]}


HEADERS = {
    'letter': ['code', 'name', 'side', 'doc', 'cond', 'ban'],
    'letterdest': ['code', 'co', 'since', 'note'],
    'inspcode': ['code', 'name', 'side'],
    'lineinsp': ['code', 'insp'],
    'docrule': ['key', 'txt'],
}


def notes_blocks(lines, kind_sets):
    """The letter table of NOTES.md, with the trade-mode kinds (kind -> (import letters, export
    letters) of dzb) under which each letter does not apply and the number of lines using it."""
    count = {}
    for ln in lines:
        for ch in set(ln.control):
            count[ch] = count.get(ch, 0) + 1
    rows = []
    for r in read_letters():
        cond = {'used': 'used goods only', 'targeted': 'targeted destinations only'}.get(r['when'], '')
        waived = [k for k, (imp, exp) in kind_sets.items()
                  if (r['import'] == '1' and r['letter'] not in imp) or (r['export'] == '1' and r['letter'] not in exp)]
        rows.append([r['letter'], r['name'], side_text(r['import'], r['export']), r['doc'] or '(nothing)',
                     '; '.join(x for x in (cond, 'ban' if r['ban'] == '1' else '', r['depends']) if x),
                     ', '.join(waived) or '(applies under every kind)', str(count.get(r['letter'], 0)), r['source']])
    dest = [[r['letter'], r['co'], r['since'], r['note'] or '', r['source']] for r in read_destinations(read_letters())]
    return rows, dest
