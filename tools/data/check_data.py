#!/usr/bin/python3
"""Check the invariants of the bundled tariff tables.

Usage: check_data.py DATA_DIR [SOURCES_DIR]

Without SOURCES_DIR (or when it does not exist) the comparison with the
source tariff is skipped.  The sample of ten lines compared field by field
is drawn with a fixed seed; set CHECK_SEED to draw another.  Prints one line
per check and a last line "N passed, M failed"; exits 1 when anything failed.
"""

import csv
import datetime
import itertools
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import zhconv  # noqa: E402

TABLES = {
    'zy': 'codehs,code_s,name,low_rate,HIGH_RATE,TAX_RATE,reg_rate,out_rate,control_ma,addmark,unit_1',
    'class1': 'codehs,code_s,name',
    'catalog1': 'catalogno,catach,catana',
    'session1': 'codehs,name',
    'note1': 'catalogno,note',
    'country1': 'namech,high',
    'trade': 'code,trade,ind',
    'dzb': 'code,area,import,export',
    'list8': 'code,listtxt',
    'origin8': 'code,co,txt',
    'Ciqlice': 'co',
    'Ciqliceout': 'co',
    'temptax': 'codehs,lowrate,highrate,addtax,xf,outtax',
    'numbertax': 'codehs,lowtax,hightax,unit',
    'doubletax': 'codehs,price,lowrate,highrate,lowoverrate,highoverrate,lowtax,hightax,unit',
    'lostrate': 'code,kind,note',
    'bankonTax': 'codehs,low_rate',
    'mjlTax': 'codehs,low_rate',
    'zhongba': 'code,rate',
    'Thainland': 'codehs,tax',
    'CEpatax': 'codehs,tax',
    'CEPAAM': 'code,rate',
    'tehui': 'code,rate',
    'dmOTHER': 'code,rate',
    'cm2003': 'codehs,name1,tsrate,unit1,taxtype,taxrate,xf,xfrate,bs',
    'meta': 'key,value',
    'elements': 'code,item,element',
    'agreerate': 'code,partner,rate',
    'agreetext': 'code,partner,txt',
    'lineinfo': 'code,unit_2,outtemp,rebate,remark',
    'agreement': 'partner,name,label,infrce,source,family,rates',
    'agreemember': 'partner,country,note,start,end,after',
    'agreeduty': 'code,partner,kind,rate,amount,unit,price,overrate,overamount',
    'refrate': 'currency,rate,date,source',
    'usdmonth': 'month,rate,date,source',
    'extraduty': 'origin,measure,name,announcement,codes,within,rate,start,end,after,source',
    'countryalias': 'alias,country,kind,source',
    'remedy': 'id,kind,name,origin,rate,start,end,review,announcement,codes,lines,partial,quota,check,source',
    'remedyfirm': 'id,origin,company,rate,undertaking,check',
}
# Numeric columns; those in NULLABLE may also be NULL.
NUMERIC = {
    'zy': 'low_rate HIGH_RATE TAX_RATE reg_rate out_rate', 'trade': 'ind',
    'temptax': 'lowrate highrate addtax xf outtax', 'numbertax': 'lowtax hightax',
    'doubletax': 'price lowrate highrate lowoverrate highoverrate lowtax hightax',
    'bankonTax': 'low_rate', 'mjlTax': 'low_rate', 'zhongba': 'rate', 'Thainland': 'tax',
    'CEpatax': 'tax', 'CEPAAM': 'rate', 'tehui': 'rate', 'dmOTHER': 'rate',
    'cm2003': 'tsrate taxrate xf xfrate',
    'elements': 'item', 'agreerate': 'rate', 'lineinfo': 'outtemp',
}
NULLABLE = {('zy', 'reg_rate'), ('temptax', 'xf'), ('cm2003', 'tsrate'), ('cm2003', 'xf'),
            ('cm2003', 'xfrate'), ('lineinfo', 'outtemp')}

# Agreement tag of the source -> partner name of agreerate / agreetext: the country1 name,
# or the name of a group that has one rate for all its members.
PARTNERS = {
    '亚太': '亞太貿易協定', '智利': '智利', '巴基斯坦': '巴基斯坦', '新西兰': '新西蘭', '秘鲁': '秘魯',
    '哥斯达黎加': '哥斯達黎加', '瑞士': '瑞士', '冰岛': '冰島', '澳大利亚': '澳大利亞', '韩国': '韓國',
    '格鲁吉亚': '格魯吉亞', '毛里求斯': '毛里求斯', '新加坡': '新加坡', '台湾': '中國台灣',
    '香港': '中國香港', '柬埔寨': '柬埔寨', '澳门': '中國澳門', '东盟': '東盟', '尼加拉瓜': '尼加拉瓜',
    '厄瓜多尔': '厄瓜多爾', '塞尔维亚': '塞爾維亞', '洪都拉斯': '洪都拉斯', '马尔代夫': '馬爾代夫',
}
PARTNER_GROUPS = {'亞太貿易協定', '東盟'}

# Mark -> the table that must hold the line (the tax engine stops when it does not).
FAMILY = {
    'W': ['temptax'], 'w': ['temptax'], 'V': ['numbertax'], 'v': ['doubletax'],
    'M': ['bankonTax', 'mjlTax'], 'A': ['zhongba'], 'm': ['Thainland'], 'n': ['CEpatax'],
    'S': ['CEPAAM'], 'a': ['tehui'], 'B': ['tehui'], 'C': ['tehui'], 'D': ['tehui'],
    'F': ['dmOTHER'], 'G': ['dmOTHER'], 'I': ['dmOTHER'], 'J': ['dmOTHER'], 'N': ['dmOTHER'],
    'O': ['dmOTHER'], 'P': ['dmOTHER'], 'Q': ['dmOTHER'], 'r': ['dmOTHER'], '8': [],
}
# The names the tax and document rules compare with.
RULE_COUNTRIES = ['美國', '韓國', '斯里蘭卡', '印度', '孟加拉國', '巴基斯坦', '泰國', '中國香港',
                  '中國澳門', '柬埔寨', '緬甸', '老撾', '汶萊', '印度尼西亞', '馬來西亞', '新加坡',
                  '越南', '日本']
NUM_RE = re.compile(r'-?\d+(\.\d+)?\Z')

# Readings of one-to-many characters that must never appear in derived text:
# "made of" is 製, "dried" 乾, hair 髮, buckets 斗, noodles 麵, and so on.
KNOWN_WRONG = [
    r'(?<![控限管抑強])制的',
    r'(?:皮革|塑料|化纖|合纖|木|竹|鋼|鐵|銅|鋁|棉|毛|絲|麻|紙|瓷|陶|玻璃)制',
    r'(?<![控限管抑強調])制(?:品|成|造|作|劑|冷|粉|版|糖|革|鞋)',
    r'幹(?:豌豆|果|燥|製|、)|(?:荔枝|葡萄|杏|李|烘)幹|乾擾',
    r'人發|假發|發(?:夾|網|菜|刷)|髮(?:動|光|電|酵|射)',
    r'[鏟抓]鬥|鬥(?:式|容|篷)',
    r'(?<!鞋)面(?:包|條|筋|食)|鞋麵|掛麵紙',
    r'云(?:杉|母|梯)|采(?:礦|油|摘)|鍾|捲宗|菸(?:氣|花|火|煤|霧)|傢具|託盤|巖|痠',
]
# OpenCC's own variant forms where the Taiwan standard differs (爲 為, 牀 床,
# 着 著, 麪 麵 ...): the keys of its TWVariants dictionary.
VARIANTS = '爲牀痹癡皁祕竈糉繮纔羣僞啓喫嫺嬀峯幺擡棱檐污泄脣衆裏覈踊鉢鍼鮎麪齶着睾潙潨蔘蔿'
# Legal units that must be written as the measure word: 只 is 隻.
WRONG_UNITS = {'只'}


def known_wrong(tables):
    """Problems in the text cells of {table: Table}."""
    rx = re.compile('|'.join(KNOWN_WRONG + ['[' + VARIANTS + ']']))
    bad = []
    for name, tb in sorted(tables.items()):
        for k, r in enumerate(tb.rows, 2):
            for col, v in r.items():
                if not v or NUM_RE.match(v):
                    continue
                m = rx.search(v)
                if m:
                    bad.append('%s line %d %s: %s in %s' % (name, k, col, m.group(0), v))
                if col in ('unit_1', 'unit1') and v in WRONG_UNITS:
                    bad.append('%s line %d %s: unit %s' % (name, k, col, v))
    return bad


class Table:
    def __init__(self, header, rows):
        self.header = header
        self.rows = rows      # dicts; NULL is None


def read_table(path):
    """RFC 4180 reader that tells NULL (unquoted empty) from "" (quoted empty)."""
    with open(path, 'rb') as f:
        raw = f.read()
    if raw.startswith(b'\xef\xbb\xbf'):
        raise ValueError('byte order mark')
    text = raw.decode('utf-8')
    records, fields, cur, quoted, i, n = [], [], [], False, 0, len(text)
    at_start = True
    while i < n:
        ch = text[i]
        if at_start and ch == '"':
            quoted, at_start = True, False
            i += 1
            while True:
                if i >= n:
                    raise ValueError('unterminated quote')
                if text[i] == '"':
                    if i + 1 < n and text[i + 1] == '"':
                        cur.append('"')
                        i += 2
                        continue
                    i += 1
                    break
                cur.append(text[i])
                i += 1
            continue
        if ch == ',':
            fields.append(''.join(cur) if (cur or quoted) else None)
            cur, quoted, at_start = [], False, True
        elif ch in '\r\n':
            fields.append(''.join(cur) if (cur or quoted) else None)
            records.append(fields)
            fields, cur, quoted, at_start = [], [], False, True
            if ch == '\r' and i + 1 < n and text[i + 1] == '\n':
                i += 1
        else:
            if quoted:
                raise ValueError('text after closing quote')
            cur.append(ch)
            at_start = False
        i += 1
    if cur or fields or quoted:
        fields.append(''.join(cur) if (cur or quoted) else None)
        records.append(fields)
    header = records[0]
    rows = []
    for k, r in enumerate(records[1:], 2):
        if len(r) != len(header):
            raise ValueError('line %d has %d fields, header %d' % (k, len(r), len(header)))
        rows.append(dict(zip(header, r)))
    return Table(header, rows)


class Checker:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, name, problems):
        problems = list(problems)
        if problems:
            self.failed += 1
            print('FAIL %s: %d problem(s)' % (name, len(problems)))
            for p in problems[:8]:
                print('     ' + str(p))
        else:
            self.passed += 1
            print('ok   ' + name)


def read_tables(datadir, tables, into):
    """Reads each table's file into `into`; the problems (unreadable, wrong header)."""
    problems = []
    for name, header in tables.items():
        try:
            into[name] = read_table(os.path.join(datadir, name + '.csv'))
        except (OSError, ValueError, UnicodeDecodeError) as e:
            problems.append('%s: %s' % (name, e))
            continue
        if into[name].header != header.split(','):
            problems.append('%s: header %s' % (name, ','.join(into[name].header)))
    return problems


def num(v):
    return float(v) if v is not None and NUM_RE.match(v) else None


def run(datadir, srcdir):
    ck = Checker()
    t = {}
    problems = []
    problems += read_tables(datadir, TABLES, t)
    ck.check('every table present and readable, headers exact', problems)
    if problems:
        return ck

    zy = t['zy'].rows
    ck.check('zy has 12030 lines', [] if len(zy) == 12030 else ['%d lines' % len(zy)])
    keys = [(r['codehs'] or '') + (r['code_s'] or '') for r in zy]
    ck.check('zy keys are ten digits (8 + 2)',
             [k for k, r in zip(keys, zy)
              if not (re.fullmatch(r'\d{8}', r['codehs'] or '') and re.fullmatch(r'\d{2}', r['code_s'] or ''))])
    ck.check('zy keys unique', sorted({k for k in keys if keys.count(k) > 1}) if len(set(keys)) != len(keys) else [])
    ck.check('zy in code order', [] if keys == sorted(keys) else ['not sorted'])
    ck.check('zy names present', [k for k, r in zip(keys, zy) if not r['name']])

    bad = []
    for table, cols in NUMERIC.items():
        for i, r in enumerate(t[table].rows, 2):
            for c in cols.split():
                v = r[c]
                if v is None and (table, c) in NULLABLE:
                    continue
                if num(v) is None:
                    bad.append('%s line %d %s=%r' % (table, i, c, v))
    ck.check('every rate numeric (NULL only where allowed)', bad)

    list8 = {r['code'] for r in t['list8'].rows}
    ck.check('list8 codes are single characters',
             [c for c in list8 if c is None or len(c) != 1])
    ck.check('catalogue marks do not reuse rate-family letters', sorted(list8 & set(FAMILY)))
    known = list8 | set(FAMILY)
    ck.check('every addmark character known to list8 or a rate family',
             sorted({'%s:%s' % (k, ch) for k, r in zip(keys, zy) for ch in (r['addmark'] or '')
                     if ch not in known})[:20])

    zykeys = set(keys)
    fam_keys = {}
    bad = []
    for table in ('temptax', 'numbertax', 'doubletax', 'bankonTax', 'mjlTax', 'zhongba',
                  'Thainland', 'CEpatax', 'CEPAAM', 'tehui', 'dmOTHER', 'cm2003'):
        col = TABLES[table].split(',')[0]
        ks = [r[col] for r in t[table].rows]
        fam_keys[table] = set(ks)
        bad += ['%s: %s not in zy' % (table, k) for k in ks if k not in zykeys]
        if len(set(ks)) != len(ks):
            bad.append('%s: duplicate keys' % table)
    ck.check('every family and rebate row names a zy line, once', bad)

    bad = []
    marks = dict(zip(keys, (r['addmark'] or '' for r in zy)))
    for k, am in marks.items():
        for ch in am:
            need = FAMILY.get(ch)
            if need and not any(k in fam_keys[tb] for tb in need):
                bad.append('%s mark %s without a row in %s' % (k, ch, '/'.join(need)))
    for mark_set, table in (('Ww', 'temptax'), ('V', 'numbertax'), ('v', 'doubletax'),
                            ('M', 'bankonTax'), ('A', 'zhongba'), ('m', 'Thainland'),
                            ('n', 'CEpatax'), ('S', 'CEPAAM'), ('aBCD', 'tehui'),
                            ('FGIJNOPQr', 'dmOTHER')):
        for k in fam_keys[table]:
            if not any(ch in marks.get(k, '') for ch in mark_set):
                bad.append('%s row %s without mark %s' % (table, k, mark_set))
    ck.check('rate-family marks and family rows agree', bad)
    ck.check('cm2003 covers every line', sorted(zykeys - fam_keys['cm2003'])[:10])

    check_sheet_tables(ck, t, keys)
    check_duty_units(ck, t)
    check_lostrate(ck, t)
    check_letter_tables(ck, datadir, zy, t)
    check_excise(ck, datadir, t, keys)
    check_agreement_tables(ck, t, keys)
    check_remedy_tables(ck, t, keys)
    check_search_tables(ck, datadir, keys)
    check_country_alias(ck, datadir, t)
    check_controlled_tables(ck, datadir, keys)

    names = [r['namech'] for r in t['country1'].rows]
    ck.check('countries the rules spell are present', [c for c in RULE_COUNTRIES if c not in names])
    ck.check('a contains-lookup of each country finds that country first',
             ['%s -> %s' % (c, next(n for n in names if c in n)) for c in names
              if next(n for n in names if c in n) != c])
    ck.check('country1 high is L or H', [r for r in t['country1'].rows if r['high'] not in ('L', 'H')])
    ck.check('country1 names unique', [] if len(set(names)) == len(names) else ['duplicates'])
    bad = [('Ciqlice', r['co']) for r in t['Ciqlice'].rows if r['co'] not in names]
    bad += [('Ciqliceout', r['co']) for r in t['Ciqliceout'].rows if r['co'] not in names]
    bad += [('origin8', r['co']) for r in t['origin8'].rows
            if not any(n in (r['co'] or '') for n in names)]
    bad += [('origin8 mark', r['code']) for r in t['origin8'].rows
            if not r['code'] or any(ch not in list8 for ch in r['code'])]
    ck.check('country tables name known countries and marks', bad)

    cat = {r['catalogno']: r for r in t['catalog1'].rows}
    bad = [c for c in cat if not re.fullmatch(r'\d{4}', c or '')]
    sections = {c[:2] for c in cat if c.endswith('00')}
    bad += ['chapter %s without its section' % c for c in cat if not c.endswith('00') and c[:2] not in sections]
    chapters = {c[2:]: c[:2] for c in cat if not c.endswith('00')}
    bad += ['chapter %s of line %s missing' % (k[:2], k) for k in keys if k[:2] not in chapters][:5]
    bad += ['empty title %s' % c for c, r in cat.items() if not r['catana'] or not r['catach']]
    ck.check('catalog1 holds every section and the chapter of every line', bad)
    ck.check('catalog1 has 22 sections, 97 chapters, 77 reserved',
             [] if (len(sections), len(chapters), '77' in chapters) == (22, 97, False)
             else ['%d sections, %d chapters' % (len(sections), len(chapters))])
    heads = {r['codehs'] for r in t['session1'].rows}
    ck.check('session1 holds every heading a line uses',
             sorted({k[:4] for k in keys} - heads)[:10] + [h for h in heads if not re.fullmatch(r'\d{4}', h or '')])
    ck.check('session1 names present', [r['codehs'] for r in t['session1'].rows if not r['name']])
    ck.check('note1 rows belong to catalog1 rows', [r['catalogno'] for r in t['note1'].rows if r['catalogno'] not in cat])

    trade = t['trade'].rows
    codes = [r['code'] for r in trade]
    bad = [c for c in codes if not re.fullmatch(r'\d{4}', c or '')]
    inds = [num(r['ind']) for r in trade]
    if len(set(inds)) != len(inds):
        bad.append('ind not unique')
    first = min(trade, key=lambda r: float(r['ind']))['code'] if trade else None
    if first != '0110':
        bad.append('first in display order is %s' % first)
    ck.check('trade codes four digits, display order unique, general trade first', bad)
    dz = [(r['code'], r['area']) for r in t['dzb'].rows]
    bad = ['%s not in trade' % c for c, a in dz if c not in codes]
    bad += ['%s/%s missing' % (c, a) for c in codes for a in ('1', 'o') if (c, a) not in dz]
    bad += ['bad area %r' % a for c, a in dz if a not in ('1', 'o')]
    bad += ['duplicate %s/%s' % k for k in set(dz) if dz.count(k) > 1]
    ck.check('dzb: every trade mode in both areas, every code in trade', bad)

    cls = t['class1'].rows
    ck.check('class1 has at least 1000 names', [] if len(cls) >= 1000 else ['%d names' % len(cls)])
    ck.check('class1 codes are zy lines',
             [(r['codehs'], r['code_s'], r['name']) for r in cls
              if (r['codehs'] or '') + (r['code_s'] or '') not in zykeys])

    ck.check('no known-wrong character reading in any text', known_wrong(t))

    meta = {r['key']: r['value'] for r in t['meta'].rows}
    ck.check('meta names source and vintage 2026',
             [k for k in ('source', 'vintage') if not meta.get(k)] +
             ([] if meta.get('vintage') == '2026' else ['vintage %r' % meta.get('vintage')]))

    if srcdir and os.path.isfile(os.path.join(srcdir, 'china-tariff-2026.csv')):
        compare_sources(ck, t, srcdir)
    else:
        print('skip comparison with the sources (no sources folder given or found)')
    return ck


LETTER_TABLES = {
    'letter': 'code,name,side,doc,cond,ban',
    'letterdest': 'code,co,since,note',
    'inspcode': 'code,name,side',
    'lineinsp': 'code,insp',
    'docrule': 'key,txt',
}
SIDES = ('進口', '出口', '進出口')


def check_letter_tables(ck, datadir, zy, t):
    """The letter table covers every supervision letter of every line (the audit lists each
    letter's document from it), and the tables beside it are consistent."""
    lt = {}
    problems = read_tables(datadir, LETTER_TABLES, lt)
    ck.check('letter tables present and readable, headers exact', problems)
    if problems:
        return
    codes = [r['code'] for r in lt['letter'].rows]
    bad = ['letter %r' % c for c in codes if c is None or len(c) != 1 or codes.count(c) > 1]
    bad += ['letter %s: side %r' % (r['code'], r['side']) for r in lt['letter'].rows if r['side'] not in SIDES]
    bad += ['letter %s: cond %r' % (r['code'], r['cond']) for r in lt['letter'].rows
            if r['cond'] not in (None, 'used', 'targeted')]
    bad += ['letter %s: ban %r' % (r['code'], r['ban']) for r in lt['letter'].rows if r['ban'] not in ('0', '1')]
    bad += ['letter %s: no name' % r['code'] for r in lt['letter'].rows if not r['name']]
    ck.check('letter rows: one character, once, a side, a known condition', bad)
    known = set(codes)
    ck.check('every supervision letter of a line has a row in the letter table',
             ['%s%s line %d: letter %s' % (r['codehs'], r['code_s'], i, ch)
              for i, r in enumerate(zy, 2) for ch in (r['control_ma'] or '') if ch not in known])
    ck.check('every dzb letter has a row in the letter table',
             sorted({'%s %s: %s' % (r['code'], r['area'], ch) for r in t['dzb'].rows
                     for ch in (r['import'] or '') + (r['export'] or '') if ch not in known}))
    targeted = {r['code'] for r in lt['letter'].rows if r['cond'] == 'targeted'}
    names = {r['namech'] for r in t['country1'].rows}
    bad = ['letterdest %s: not a targeted letter' % r['code'] for r in lt['letterdest'].rows
           if r['code'] not in targeted]
    bad += ['letterdest %s: %r not a country1 name' % (r['code'], r['co']) for r in lt['letterdest'].rows
            if r['co'] not in names]
    bad += ['letterdest %s %s: since %r' % (r['code'], r['co'], r['since']) for r in lt['letterdest'].rows
            if not re.fullmatch(r'\d{4}-\d{2}-\d{2}', r['since'] or '')]
    bad += ['letter %s: targeted without destinations' % c for c in sorted(targeted)
            if not any(r['code'] == c for r in lt['letterdest'].rows)]
    ck.check('targeted letters name their destinations, with dates', bad)
    insp = {r['code'] for r in lt['inspcode'].rows}
    keys = {(r['codehs'] or '') + (r['code_s'] or '') for r in zy}
    bad = ['lineinsp %s: category %s' % (r['code'], ch) for r in lt['lineinsp'].rows
           for ch in (r['insp'] or '') if ch not in insp]
    bad += ['lineinsp %s: not a zy line' % r['code'] for r in lt['lineinsp'].rows if r['code'] not in keys]
    bad += ['inspcode %s: side %r' % (r['code'], r['side']) for r in lt['inspcode'].rows if r['side'] not in SIDES]
    ck.check('inspection categories of the lines are known', bad[:20])
    rules = {r['key'] for r in lt['docrule'].rows}
    ck.check('docrule holds the used-machinery texts',
             sorted({'used_machinery', 'note_used_machinery'} - rules))
EXCISE_HEADER = ('code,rate,amount,unit,factor,factor2,unit2,threshold,per,lowrate,lowamount,levy,rule,source,'
                 'testrate,testsize')


def check_excise(ck, datadir, t, keys):
    """The consumption tax table: every amount can be reached from a quantity the user gives."""
    try:
        ex = read_table(os.path.join(datadir, 'excise.csv'))
    except (OSError, ValueError, UnicodeDecodeError) as e:
        ck.check('excise readable', ['excise: %s' % e])
        return
    bad = [] if ex.header == EXCISE_HEADER.split(',') else ['excise: header %s' % ','.join(ex.header)]
    zykeys = set(keys)
    codes = [r.get('code') for r in ex.rows]
    if codes != sorted(set(codes)):
        bad.append('excise: not in code order, or a line twice')
    for i, r in enumerate(ex.rows, 2):
        where = 'excise line %d (%s)' % (i, r.get('code'))
        if r.get('code') not in zykeys:
            bad.append('%s: not a zy line' % where)
        if r.get('levy') not in ('import', 'retail', 'suspended'):
            bad.append('%s: levy %r' % (where, r.get('levy')))
        for c in ('rate', 'amount', 'factor', 'factor2', 'threshold', 'lowrate', 'lowamount', 'testrate', 'testsize'):
            if r.get(c) is not None and num(r[c]) is None:
                bad.append('%s: %s=%r' % (where, c, r[c]))
        if num(r.get('rate')) is None or not 0 <= num(r['rate']) < 100:
            bad.append('%s: rate %r' % (where, r.get('rate')))
        if num(r.get('amount')):
            if not r.get('unit'):
                bad.append('%s: an amount without its unit' % where)
            if num(r.get('factor')) is None and num(r.get('factor2')) is None:
                bad.append('%s: amount per %s has no conversion from the legal or second unit'
                           % (where, r.get('unit')))
        tested = r.get('testsize') is not None or r.get('testrate') is not None
        if tested:
            # A class price over a tested quantity (cigarettes: a carton of 200 sticks).
            size, trate = num(r.get('testsize')), num(r.get('testrate'))
            if r.get('threshold') is None or r.get('per') is not None:
                bad.append('%s: a tested quantity needs a threshold and no per' % where)
            if not size or size <= 0 or trate is None or not 0 <= trate < 100:
                bad.append('%s: testsize %r, testrate %r' % (where, r.get('testsize'), r.get('testrate')))
            if not r.get('unit'):
                bad.append('%s: testsize without the unit it counts' % where)
        if r.get('threshold') is not None and not tested:
            if r.get('per') not in ('1', '2'):
                bad.append('%s: threshold per %r' % (where, r.get('per')))
            if r.get('per') == '2' and not r.get('unit2'):
                bad.append('%s: threshold per second unit, but the line has none' % where)
        if not r.get('rule') or not r.get('source'):
            bad.append('%s: rule or source missing' % where)
    ck.check('excise rows name zy lines; every amount has a unit and a conversion', bad)


SEARCH_TABLES = {'charfold': 'ch,fold', 'everyday': 'word,target,origin,reason',
                 'hsdesc': 'code,description'}
EVERYDAY_ORIGINS = {'class1', 'hs_synonym_dict', 'team'}


def check_search_tables(ck, datadir, keys):
    """The widened name search: folding settles in one step, every everyday word leads to
    lines, every heading has its English text."""
    t = {}
    problems = read_tables(datadir, SEARCH_TABLES, t)
    ck.check('search tables present, headers exact', problems)
    if problems:
        return
    fm = {r['ch']: r['fold'] for r in t['charfold'].rows}
    ck.check('charfold: single characters, folded once is folded for good',
             ['%s -> %s' % (c, f) for c, f in fm.items()
              if not c or not f or len(c) != 1 or len(f) != 1 or f in fm or c == f][:20])
    must = {'須': '须', '鬚': '须', '麪': '面', '麵': '面', '裏': '里', '裡': '里', '着': '着', '著': '着',
            '爲': '为', '為': '为', '葉': '叶', '電': '电'}
    ck.check('charfold: variant forms fold together',
             ['%s -> %s' % (c, fm.get(c, c)) for c, f in must.items() if fm.get(c, c) != f])
    prefixes = set()
    for k in keys:
        prefixes.update(k[:n] for n in range(4, 11))
    ev = t['everyday'].rows
    ck.check('everyday: every target begins a tariff line',
             ['%s -> %s' % (r['word'], r['target']) for r in ev
              if not re.fullmatch(r'\d{4,10}', r['target'] or '') or r['target'] not in prefixes][:20])
    ck.check('everyday: word, known origin and reason on every row',
             [r['word'] for r in ev if not r['word'] or r['origin'] not in EVERYDAY_ORIGINS or not r['reason']][:20])
    pairs = [(r['word'], r['target']) for r in ev]
    ck.check('everyday: no word listed twice for one target',
             sorted({p for p in pairs if pairs.count(p) > 1})[:20] if len(set(pairs)) != len(pairs) else [])
    hs = {r['code'] for r in t['hsdesc'].rows}
    ck.check('hsdesc: codes are headings or subheadings',
             [c for c in hs if not re.fullmatch(r'\d{4}|\d{6}', c or '')][:20])
    ck.check('hsdesc: every heading of the tariff but chapter 98 has its English text',
             sorted({k[:4] for k in keys if k[:2] != '98' and k[:4] not in hs})[:20])


ALIAS_KINDS = {'name', 'short', 'simplified', 'former', 'customs', 'iso3', 'iso2', 'hk', 'mo', 'tw',
               'mainland', 'english', 'variant'}


def check_country_alias(ck, datadir, t):
    """Each alias, compared as the program folds it, names one country1 row."""
    try:
        fm = {r['ch']: r['fold'] for r in read_table(os.path.join(datadir, 'charfold.csv')).rows}
    except (OSError, ValueError) as e:
        ck.check('countryalias: charfold readable', [str(e)])
        return

    def fold(text):
        out = ''
        for c in text:
            c = fm.get(c, c)
            if 0xFF01 <= ord(c) <= 0xFF5E:
                c = chr(ord(c) - 0xFEE0)
            if not c.isspace():
                out += c.lower() if 'A' <= c <= 'Z' else c
        return out
    names = [r['namech'] for r in t['country1'].rows]
    rows = t['countryalias'].rows
    ck.check('countryalias: countries are country1 names, kinds known, sources named',
             ['%r -> %r (%s, %s)' % (r['alias'], r['country'], r['kind'], r['source']) for r in rows
              if r['country'] not in names or r['kind'] not in ALIAS_KINDS or not r['source']][:20])
    own = {r['country'] for r in rows if r['kind'] == 'name' and r['alias'] == r['country']}
    ck.check('countryalias: every country1 name is listed as its own alias', [n for n in names if n not in own])
    ck.check('countryalias: no alias shorter than two characters',
             [r['alias'] for r in rows if len(r['alias'] or '') < 2 and r['kind'] != 'name'])
    named = {}
    for r in rows:
        named.setdefault(fold(r['alias'] or ''), set()).add(r['country'])
    ck.check('countryalias: no alias names two countries',
             ['%s: %s' % (f, ' / '.join(sorted(c))) for f, c in named.items() if len(c) > 1][:20])
    pairs = [(r['alias'], r['country']) for r in rows]
    ck.check('countryalias: each alias once per country', [] if len(set(pairs)) == len(pairs) else ['duplicates'])
CONTROLLED_TABLES = {'dualitem': 'code,name,techdesc,category,regime,licence,source',
                     'precursor': 'code,name,category,source',
                     'decision': 'id,code,name,description,reasoning,rules,announcement,date',
                     'controlname': 'word,target,kind'}


def check_controlled_tables(ck, datadir, keys):
    """Dual-use entries, precursors and decisions: each leads to a line of the tariff, named when not."""
    t = {}
    problems = read_tables(datadir, CONTROLLED_TABLES, t)
    ck.check('dual-use, precursor and decision tables present, headers exact', problems)
    if problems:
        return
    lines = set(keys)
    prefixes = {k[:n] for k in keys for n in range(4, 11)}
    bad = ['dualitem %s: %s is not a line of the tariff' % (r['name'], r['code'])
           for r in t['dualitem'].rows if r['code'] not in lines]
    bad += ['precursor %s: %s is not a line of the tariff' % (r['name'], r['code'])
            for r in t['precursor'].rows if r['code'] not in lines]
    bad += ['decision %s %s: %s begins no line of the tariff' % (r['id'], r['name'], r['code'])
            for r in t['decision'].rows if not re.fullmatch(r'\d{8}', r['code'] or '') or r['code'] not in prefixes]
    ck.check('every dual-use entry and precursor is a line of the tariff, every decision begins one', bad)
    ck.check('dual-use entries and precursors have a name and a source',
             ['%s %s' % (n, r['code']) for n in ('dualitem', 'precursor') for r in t[n].rows
              if not r['name'] or not r['source']][:20])
    ids = [r['id'] for r in t['decision'].rows]
    ck.check('decisions: ids unique, every text and announcement present',
             sorted({i for i in ids if ids.count(i) > 1})
             + [r['id'] for r in t['decision'].rows
                if not all(r[k] for k in ('name', 'description', 'reasoning', 'announcement'))])
    ck.check('controlname: every word leads to a line',
             ['%s -> %s' % (r['word'], r['target']) for r in t['controlname'].rows
              if not r['word'] or r['target'] not in prefixes or r['kind'] not in CONTROLLED_TABLES][:20])


def check_sheet_tables(ck, t, keys):
    """Invariants of the commodity sheet's tables that need no source."""
    zykeys = set(keys)
    bad = []
    for name in ('elements', 'agreerate', 'agreetext', 'lineinfo'):
        ks = [r['code'] for r in t[name].rows]
        bad += ['%s: %s not in zy' % (name, k) for k in ks if k not in zykeys][:5]
        if ks != sorted(ks):
            bad.append('%s: not in code order' % name)
    li = [r['code'] for r in t['lineinfo'].rows]
    if li != keys:
        bad.append('lineinfo: not one row per zy line')
    ck.check('sheet tables name zy lines, in code order; lineinfo one row per line', bad)

    bad, last = [], {}
    for r in t['elements'].rows:
        k = num(r['item'])
        if k != last.get(r['code'], 0) + 1:
            bad.append('%s item %s after %s' % (r['code'], r['item'], last.get(r['code'], 0)))
        last[r['code']] = k
        if not r['element'] or r['element'] != r['element'].strip():
            bad.append('%s item %s: element %r' % (r['code'], r['item'], r['element']))
    ck.check('elements numbered 1, 2, 3 ... per line, texts present', bad)

    names = {r['namech'] for r in t['country1'].rows}
    bad = []
    for name in ('agreerate', 'agreetext'):
        seen = set()
        for r in t[name].rows:
            p = r['partner']
            if p not in names and p not in PARTNER_GROUPS:
                bad.append('%s: partner %r' % (name, p))
            if (r['code'], p) in seen:
                bad.append('%s: %s %s twice' % (name, r['code'], p))
            seen.add((r['code'], p))
    both = ({(r['code'], r['partner']) for r in t['agreerate'].rows}
            & {(r['code'], r['partner']) for r in t['agreetext'].rows})
    bad += ['%s %s both a rate and words' % k for k in sorted(both)]
    bad += ['agreetext %s %s: %r is a plain number' % (r['code'], r['partner'], r['txt'])
            for r in t['agreetext'].rows if not r['txt'] or re.fullmatch(r'\d+(\.\d+)?', r['txt'])]
    ck.check('agreement partners are country1 names or the two groups, once per line', bad)


def check_duty_units(ck, t):
    """A specific amount is per the line's first or second legal unit: the quantity the user
    declares is in one of them."""
    units = {(r['codehs'] or '') + (r['code_s'] or ''): {r['unit_1']} for r in t['zy'].rows}
    for r in t['lineinfo'].rows:
        units.setdefault(r['code'], set()).add(r['unit_2'])
    bad = []
    for name in ('numbertax', 'doubletax'):
        for i, r in enumerate(t[name].rows, 2):
            legal = units.get(r['codehs'], set()) - {None, ''}
            if not r['unit'] or r['unit'] not in legal:
                bad.append('%s line %d (%s): unit %r, legal units %s'
                           % (name, i, r['codehs'], r['unit'], '/'.join(sorted(legal)) or 'none'))
    ck.check('every specific duty names its unit, a legal unit of the line', bad)


def lost_general(t):
    """Lines whose general rate is below the MFN rate: ad valorem lines by zy, specific ones by
    numbertax; compound lines have no one figure to compare."""
    amounts = {r['codehs']: r for r in t['numbertax'].rows}
    compound = {r['codehs'] for r in t['doubletax'].rows}
    out = set()
    for r in t['zy'].rows:
        k = (r['codehs'] or '') + (r['code_s'] or '')
        if k in amounts:
            low, high = num(amounts[k]['lowtax']), num(amounts[k]['hightax'])
        elif k in compound:
            continue
        else:
            low, high = num(r['low_rate']), num(r['HIGH_RATE'])
        if low is not None and high is not None and high < low:
            out.add(k)
    return out


def check_lostrate(ck, t):
    """Every line whose general rate is below its MFN rate is listed as lost, and no other."""
    rows = t['lostrate'].rows
    listed = [r['code'] for r in rows if r['kind'] == 'general']
    bad = ['lostrate line %d (%s): kind %r' % (i, r['code'], r['kind'])
           for i, r in enumerate(rows, 2) if r['kind'] != 'general']
    bad += ['lostrate line %d (%s): no note' % (i, r['code']) for i, r in enumerate(rows, 2) if not r['note']]
    if listed != sorted(set(listed)):
        bad.append('lostrate: not in code order, or a line twice')
    want = lost_general(t)
    bad += ['%s: general rate below MFN, not in lostrate' % k for k in sorted(want - set(listed))]
    bad += ['%s: in lostrate, general rate not below MFN' % k for k in sorted(set(listed) - want)]
    ck.check('lostrate lists exactly the lines whose general rate is below the MFN rate', bad)


def check_agreement_tables(ck, t, keys):
    """Every partner and member names a known agreement and country; every duty is complete."""
    countries = {r['namech'] for r in t['country1'].rows}
    partners = {r['partner'] for r in t['agreement'].rows}
    bad = ['agreement line %d: %r without a name, label or source' % (i, r['partner'])
           for i, r in enumerate(t['agreement'].rows, 2) if not (r['name'] and r['label'] and r['source'])]
    bad += ['agreement line %d: %r has no member' % (i, r['partner'])
            for i, r in enumerate(t['agreement'].rows, 2)
            if not any(m['partner'] == r['partner'] for m in t['agreemember'].rows)]
    for i, r in enumerate(t['agreemember'].rows, 2):
        if r['country'] not in countries:
            bad.append('agreemember line %d: country %r is not in country1' % (i, r['country']))
        if r['partner'] not in partners:
            bad.append('agreemember line %d: partner %r is no agreement' % (i, r['partner']))
    for name in ('agreerate', 'agreetext', 'agreeduty'):
        bad += ['%s line %d: partner %r matches no agreement' % (name, i, r['partner'])
                for i, r in enumerate(t[name].rows, 2) if r['partner'] not in partners]
    ck.check('agreement partners and members name known agreements and countries', bad)

    zykeys = set(keys)
    need = {'specific': ('amount', 'unit'), 'compound': ('rate', 'price', 'overrate', 'overamount', 'unit'),
            'quota': ('rate',)}
    bad = []
    for i, r in enumerate(t['agreeduty'].rows, 2):
        if r['code'] not in zykeys:
            bad.append('agreeduty line %d: %s not in zy' % (i, r['code']))
        cols = need.get(r['kind'])
        if cols is None:
            bad.append('agreeduty line %d: kind %r' % (i, r['kind']))
            continue
        bad += ['agreeduty line %d: %s %r' % (i, c, r[c]) for c in cols
                if r[c] is None or (c != 'unit' and num(r[c]) is None)]
    usd = [r for r in t['refrate'].rows if r['currency'] == 'USD']
    if len(usd) != 1 or num(usd[0]['rate']) is None or not 5 < num(usd[0]['rate']) < 10 or not usd[0]['source']:
        bad.append('refrate: one dated USD rate with its source')
    ck.check('agreement duties, the dollar reference rate and additional duties are complete', bad)
    ck.check('dated tables: members, the monthly dollar rate and additional duties',
             dated_problems(t, countries, zykeys))


MOMENT_RE = r'\d{4}-\d{2}-\d{2}( \d{2}:\d{2})?'


def moment(text):
    """'YYYY-MM-DD[ HH:MM]' -> a comparable tuple; None for any other text (a day that is no date)."""
    if not re.fullmatch(MOMENT_RE, text or ''):
        return None
    try:
        day = datetime.date.fromisoformat(text[:10])
    except ValueError:
        return None
    return (day, text[11:] or '00:00')


def dated_problems(t, countries, zykeys):
    """Start before end; no measure overlapping itself on a line; every code beginning names a line;
    one rate a month, published on the month before's third Wednesday or a later day of that month."""
    bad = []
    for i, r in enumerate(t['agreemember'].rows, 2):
        start, end = moment(r['start']), moment(r['end'])
        if (r['start'] and not start) or (r['end'] and not end) or (start and end and not start < end):
            bad.append('agreemember line %d: dates %r %r' % (i, r['start'], r['end']))
        if r['end'] and r['after'] not in ('stop', 'check'):
            bad.append('agreemember line %d: after %r' % (i, r['after']))
    measures = {}
    for i, r in enumerate(t['extraduty'].rows, 2):
        if r['origin'] not in countries:
            bad.append('extraduty line %d: origin %r is not in country1' % (i, r['origin']))
        start, end = moment(r['start']), moment(r['end'])
        if not start or (r['end'] and not end) or (end and not start < end):
            bad.append('extraduty line %d: dates %r %r' % (i, r['start'], r['end']))
            continue
        if r['after'] not in ('stop', 'check') or not r['source'] or not r['announcement'] or not r['measure']:
            bad.append('extraduty line %d: after %r, measure, source and announcement needed' % (i, r['after']))
        if r['codes'] == '*' and num(r['rate']) is None:
            bad.append('extraduty line %d: a measure on every line needs its rate' % i)
        codes = (r['codes'] or '').split()
        within = (r['within'] or '').split()
        if not codes and not within:
            bad.append('extraduty line %d: no lines named' % i)
        for p in [c for c in codes + within if c != '*']:
            if not re.fullmatch(r'\d{2,10}', p) or not any(k.startswith(p) for k in zykeys):
                bad.append('extraduty line %d: %r names no line of the tariff' % (i, p))
        measures.setdefault((r['origin'], r['measure']), []).append((i, start, end, set(codes + within)))
    for rows in measures.values():
        for a, b in itertools.combinations(rows, 2):
            (i, s1, e1, c1), (j, s2, e2, c2) = a, b
            far = (datetime.date.max, '')
            overlap_time = s1 < (e2 or far) and s2 < (e1 or far)
            overlap_lines = '*' in c1 or '*' in c2 or any(p.startswith(q) or q.startswith(p) for p in c1 for q in c2)
            if overlap_time and overlap_lines:
                bad.append('extraduty lines %d and %d: one measure overlapping itself' % (i, j))
    months = set()
    for i, r in enumerate(t['usdmonth'].rows, 2):
        rate, published = num(r['rate']), moment(r['date'])
        if not re.fullmatch(r'\d{4}-\d{2}', r['month'] or '') or r['month'] in months or not published \
                or rate is None or not 5 < rate < 10 or not r['source']:
            bad.append('usdmonth line %d: month, rate, date and source' % i)
            continue
        months.add(r['month'])
        year, month = int(r['month'][:4]), int(r['month'][5:])
        before = (year, month - 1) if month > 1 else (year - 1, 12)
        first = datetime.date(before[0], before[1], 1)
        third_wednesday = first + datetime.timedelta(days=(2 - first.weekday()) % 7 + 14)
        day = published[0]
        if (day.year, day.month) != before or day < third_wednesday:
            bad.append('usdmonth line %d: %s published %s, not on the month before from its third Wednesday'
                       % (i, r['month'], r['date']))
    return bad
    ck.check('agreement duties, the dollar reference rate and additional duties are complete', bad)


def check_remedy_tables(ck, t, keys):
    """Every trade remedy has its source and dates in order, reaches only tariff numbers and lines
    that exist, and names known origins; every company rate belongs to a measure."""
    countries = {r['namech'] for r in t['country1'].rows}
    zykeys = set(keys)
    headings = {k[:8] for k in keys}
    date = re.compile(r'\d{4}-\d{2}-\d{2}')
    bad, measures = [], set()
    for i, r in enumerate(t['remedy'].rows, 2):
        where = 'remedy line %d (%s, %s)' % (i, r['id'], r['origin'])
        if (r['id'], r['origin']) in measures:
            bad.append(where + ': twice')
        measures.add((r['id'], r['origin']))
        if r['kind'] not in ('AD', 'CVD', 'SG'):
            bad.append('%s: kind %r' % (where, r['kind']))
        if not r['source'] or not r['announcement'] or not r['name']:
            bad.append(where + ': name, announcement and source needed')
        if r['origin'] != '*' and r['origin'] not in countries:
            bad.append('%s: origin not in country1' % where)
        if not date.fullmatch(r['start'] or '') or any(r[c] and not date.fullmatch(r[c]) for c in ('end', 'review')):
            bad.append('%s: dates %r %r %r' % (where, r['start'], r['end'], r['review']))
        elif r['end'] and r['end'] < r['start']:
            bad.append('%s: ends %s before it starts %s' % (where, r['end'], r['start']))
        if r['rate'] is not None and (num(r['rate']) is None or num(r['rate']) < 0):
            bad.append('%s: rate %r' % (where, r['rate']))
        codes = (r['codes'] or '').split()
        if not codes:
            bad.append(where + ': no tariff number')
        bad += ['%s: tariff number %s not in the tariff' % (where, c) for c in codes
                if not re.fullmatch(r'\d{8}', c) or c not in headings]
        bad += ['%s: line %s not in the tariff or not under its numbers' % (where, c)
                for c in (r['lines'] or '').split() if c not in zykeys or c[:8] not in codes]
    for i, r in enumerate(t['remedyfirm'].rows, 2):
        if (r['id'], r['origin']) not in measures:
            bad.append('remedyfirm line %d: no measure %s for %s' % (i, r['id'], r['origin']))
        if not r['company'] or num(r['rate']) is None:
            bad.append('remedyfirm line %d: company and rate needed' % i)
    ck.check('trade remedies: sources, dates in order, tariff numbers and origins that exist', bad)


def compare_sheet_tables(ck, t, src):
    """Every line and every partner cell of the commodity sheet's tables against the source."""
    elements, agree, words, info = {}, {}, {}, {}
    for r in t['elements'].rows:
        elements.setdefault(r['code'], []).append(r['element'])
    for r in t['agreerate'].rows:
        agree[(r['code'], r['partner'])] = r['rate']
    for r in t['agreetext'].rows:
        words[(r['code'], r['partner'])] = r['txt']
    for r in t['lineinfo'].rows:
        info[r['code']] = r

    def tidy(v):
        return ' '.join(v.replace('\r', ' ').replace('\n', ' ').split())

    def remark(v):
        # Wrapping quotes of the export go, and a last quote that opens nothing.
        v = tidy(v)
        if len(v) >= 2 and v[0] == v[-1] == '"':
            v = v[1:-1]
        return v[:-1] if v.endswith('"') and v.count('"') % 2 else v

    # The source texts, Traditional as the derivation must give them.
    texts = set()
    parsed = {}
    for code, s in src.items():
        d = tidy(s['申报要素'])
        items = [] if d in ('', '无') else [m.group(1).strip() for m in re.finditer(r'(?:^|;)\d+:([^;]*)', d)]
        cells = {m.group(1): ''.join(m.group(2).split())
                 for m in re.finditer(r'<([^>/]+)>(.*?)</\1>', s['协定税率'], re.S)}
        parsed[code] = (items, cells)
        texts.update(items)
        texts.update(v for v in cells.values() if v and not NUM_RE.match(v))
        texts.update((tidy(s['法定第二单位']), remark(s['商品备注'])))
    tr = zhconv.to_traditional(sorted(x for x in texts if x))

    bad_el, bad_ag, bad_li = [], [], []
    n_cells = 0
    for code, s in src.items():
        items, cells = parsed[code]
        want = [tr[x] for x in items]
        if elements.get(code, []) != want:
            bad_el.append('%s: %r vs %r' % (code, elements.get(code, [])[:3], want[:3]))
        for tag, v in cells.items():
            p = PARTNERS.get(tag)
            if p is None:
                bad_ag.append('%s: unknown tag %s' % (code, tag))
                continue
            n_cells += 1
            got_rate, got_words = agree.pop((code, p), None), words.pop((code, p), None)
            if v == '':
                ok = got_rate is None and got_words is None
            elif re.fullmatch(r'\d+(\.\d+)?', v):
                ok = got_words is None and got_rate is not None and abs(float(got_rate) - float(v)) < 1e-9
            else:
                ok = got_rate is None and got_words == tr[v]
            if not ok:
                bad_ag.append('%s %s: %r -> rate %r, words %r' % (code, tag, v, got_rate, got_words))
        z = info.get(code)
        if z is None:
            bad_li.append('%s: no lineinfo row' % code)
            continue
        u2, rem = tidy(s['法定第二单位']), remark(s['商品备注'])
        ep = pct(tidy(s['出口暂定税率']))
        want = {'unit_2': tr[u2] if u2 else None, 'rebate': tidy(s['出口退税率']) or None,
                'remark': tr[rem] if rem else None}
        for col, v in want.items():
            if z[col] != v:
                bad_li.append('%s %s %r vs %r' % (code, col, z[col], v))
        if (z['outtemp'] is None) != (ep is None) or (ep is not None and abs(num(z['outtemp']) - ep) > 1e-9):
            bad_li.append('%s outtemp %r vs %r' % (code, z['outtemp'], s['出口暂定税率']))
    bad_ag += ['%s %s: rate %s not in the source' % (k[0], k[1], v) for k, v in sorted(agree.items())][:5]
    bad_ag += ['%s %s: words %s not in the source' % (k[0], k[1], v) for k, v in sorted(words.items())][:5]
    ck.check('elements of every line agree with the source, in order', bad_el)
    ck.check('agreerate / agreetext agree with every partner cell of the source (%d cells)' % n_cells, bad_ag)
    ck.check('lineinfo of every line agrees with the source', bad_li)


def pct(s):
    m = re.fullmatch(r'(\d+(?:\.\d+)?)%', (s or '').strip())
    return float(m.group(1)) if m else None


def compare_sources(ck, t, srcdir):
    import derive
    with open(os.path.join(srcdir, 'china-tariff-2026.csv'), encoding='utf-8-sig', newline='') as f:
        src = {r['商品编码'].strip(): r for r in csv.DictReader(f)}
    zy = {r['codehs'] + r['code_s']: r for r in t['zy'].rows}
    ck.check('zy and the source hold the same codes',
             sorted(set(src) ^ set(zy))[:10])

    # Every context of a one-to-many character in every derived text is in the
    # reviewed phrase table, with one decision.
    texts = [x for _, x in derive.source_texts(srcdir)]
    ck.check('every one-to-many character of the source texts is in a reviewed context',
             zhconv.coverage(texts))
    compare_sheet_tables(ck, t, src)
    temp = {r['codehs']: r for r in t['temptax'].rows}
    agree_tables = {'亚太': 'bankonTax', '巴基斯坦': 'zhongba', '香港': 'CEpatax',
                    '澳门': 'CEPAAM', '东盟': 'dmOTHER'}
    fam = {}
    for tb in agree_tables.values():
        col = TABLES[tb].split(',')
        fam[tb] = {r[col[0]]: r[col[1]] for r in t[tb].rows}
    cm = {r['codehs']: r for r in t['cm2003'].rows}

    # Every plain percentage and every letter string must agree, not only the sample.
    bad = []
    for code, s in src.items():
        z = zy.get(code)
        if z is None:
            continue
        for col, field in (('low_rate', '进口最惠国税率'), ('HIGH_RATE', '进口普通税率'),
                           ('TAX_RATE', '进口增值税率'), ('reg_rate', '进口消费税率'),
                           ('out_rate', '出口关税率')):
            p = pct(s[field])
            if p is not None and (num(z[col]) is None or abs(num(z[col]) - p) > 1e-9):
                bad.append('%s %s %s vs %s' % (code, col, z[col], s[field]))
        if (z['control_ma'] or '') != s['通关监管代码'].strip():
            bad.append('%s control_ma %r vs %r' % (code, z['control_ma'], s['通关监管代码']))
        # The conversion changes characters, never their number.
        if len(z['name'] or '') != len(derive.clean(s['商品名称'])):
            bad.append('%s name length %r' % (code, z['name']))
    ck.check('every percentage, supervision string and name length of zy agrees with the source', bad)

    # A fixed default seed keeps the run repeatable; CHECK_SEED picks another sample.
    rng = random.Random(os.environ.get('CHECK_SEED', '2026'))
    sample = rng.sample(sorted(src), 10)
    texts = []
    for code in sample:
        texts += [' '.join(src[code]['商品名称'].split()).strip('"'), src[code]['法定单位'].strip()]
    table = zhconv.to_traditional(texts)
    conv_texts = [table[x] for x in texts]

    def same(a, b):
        return a is not None and b is not None and abs(float(a) - float(b)) < 1e-9

    for n, code in enumerate(sample):
        s, z, bad = src[code], zy[code], []
        if conv_texts:
            if z['name'] != conv_texts[2 * n]:
                bad.append('name %r vs %r' % (z['name'], conv_texts[2 * n]))
            if (z['unit_1'] or '') != conv_texts[2 * n + 1]:
                bad.append('unit %r' % z['unit_1'])
        elif len(z['name'] or '') != len(' '.join(s['商品名称'].split()).strip('"')):
            bad.append('name length differs')
        for col, field in (('low_rate', '进口最惠国税率'), ('HIGH_RATE', '进口普通税率'),
                           ('TAX_RATE', '进口增值税率'), ('reg_rate', '进口消费税率')):
            p = pct(s[field])
            if p is not None and not same(z[col], p):
                bad.append('%s %s vs %s' % (col, z[col], s[field]))
        out = pct(s['出口关税率']) if s['出口关税率'].strip() else 0.0
        if not same(z['out_rate'], out):
            bad.append('out_rate %s vs %r' % (z['out_rate'], s['出口关税率']))
        if (z['control_ma'] or '') != s['通关监管代码'].strip():
            bad.append('control_ma %r vs %r' % (z['control_ma'], s['通关监管代码']))
        am = z['addmark'] or ''
        tp = pct(s['进口暂定税率'])
        if tp is not None and not ('W' in am and same(temp[code]['lowrate'], tp)):
            bad.append('temporary rate %s' % s['进口暂定税率'])
        ep = pct(s['出口暂定税率'])
        if ep is not None and not ('w' in am and same(temp[code]['outtax'], ep)):
            bad.append('export temporary rate %s' % s['出口暂定税率'])
        tags = dict(re.findall(r'<([^>/]+)>(.*?)</\1>', s['协定税率'], re.S))
        for tag, tb in agree_tables.items():
            v = ''.join(tags.get(tag, '').split())
            if NUM_RE.match(v) and not same(fam[tb].get(code), v):
                bad.append('%s rate %s vs %s' % (tag, fam[tb].get(code), v))
        rb = [pct(x) for x in s['出口退税率'].split(',') if x.strip()]
        if rb and not same(cm[code]['tsrate'], max(rb)):
            bad.append('rebate %s vs %s' % (cm[code]['tsrate'], s['出口退税率']))
        ck.check('line %s agrees with the source' % code, bad)


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    ck = run(argv[1], argv[2] if len(argv) > 2 else None)
    print('%d passed, %d failed' % (ck.passed, ck.failed))
    return 1 if ck.failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
