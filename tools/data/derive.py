#!/usr/bin/python3
"""Derive the bundled tariff tables (data/*.csv) from the public source files.

Usage: derive.py SOURCES_DIR [OUT_DIR]

SOURCES_DIR holds china-tariff-2026.csv, countries-2018.csv,
trade-modes-2018.csv and hs2022/.  OUT_DIR defaults to data/ next to tools/.
Needs the `opencc` and `opencc_dict` commands (tools/data/zhconv.py) for the
Traditional characters.
Every rule applied here is described in data/NOTES.md; keep the two in step.
"""

import csv
import io
import os
import re
import sys

import search_terms
import zhconv
from zhconv import to_traditional
import letters as letter_data
import excise
import remedies

import agreements
import country_alias
import controlled

HERE = os.path.dirname(os.path.abspath(__file__))
TARIFF = 'china-tariff-2026.csv'

# Rate-family flags read by the tax engine; a catalogue mark must never reuse one.
FAMILY_MARKS = 'WwVvMAmnSaBCDFGIJNOPQr8'

# Agreement tag -> (table, marks).  Tags not listed here have no family.
AGREEMENTS = {
    '亚太': ('bankonTax', 'M'),
    '巴基斯坦': ('zhongba', 'A'),
    '香港': ('CEpatax', 'n'),
    '澳门': ('CEPAAM', 'S'),
    '东盟': ('dmOTHER', 'FGIJNOPQr'),
}
# Thai goods take the ASEAN rate: the source has no bilateral Thai tag.
THAI_FROM = '东盟'
# Least-developed-country special preference: zero on every line (see NOTES).
LDC_MARKS = 'aBCD'

# Agreement tag -> partner name of the commodity sheet's tables (Simplified; converted with
# the rest).  Single partners take their country1 name; the two groups their own name.
PARTNER_GROUPS = {
    '亚太': '亚太贸易协定',
    '东盟': '东盟',
}
PARTNER_COUNTRY = {
    '台湾': '台澎金马关税区',
}
# An agreement cell that is a rate: a plain number (percent).
PLAIN_RATE_RE = re.compile(r'\d+(?:\.\d+)?')

# Catalogue marks: letter -> catalogue name (Simplified; converted with the rest).
# Order here is the order they are written into addmark.
CATALOGUES = [
    ('K', '强制性产品认证目录'),
    ('g', '自动进口许可管理货物目录'),
    ('Y', '进口许可证管理货物目录'),
    ('4', '出口许可证管理货物目录'),
    ('E', '两用物项和技术进出口许可证管理目录'),
    ('b', '易制毒化学品管理目录'),
    ('c', '中国进出口受控消耗臭氧层物质名录'),
    ('X', '中国严格限制的有毒化学品名录'),
    ('T', '关税配额管理货物目录'),
    ('9', '禁止进口货物目录'),
    ('z', '禁止出口货物目录'),
    ('o', '禁止进口的旧机电产品目录'),
    ('6', '禁止进口固体废物目录'),
    ('p', '进出口野生动植物种商品目录'),
    ('h', '麻醉药品和精神药品管制品种目录'),
    ('s', '进出口农药管理名录'),
    ('j', '电池产品'),
    ('f', '涂料产品'),
    ('u', '进出口食品'),
    ('R', '出入境检验检疫机构实施检验检疫的进出境商品目录'),
]

# Precursor chemicals named in the public control list (three categories).
PRECURSORS = [
    '1-苯基-2-丙酮', '3,4-亚甲基二氧苯基-2-丙酮', '胡椒醛', '黄樟素', '黄樟油', '异黄樟素',
    'N-乙酰邻氨基苯酸', '邻氨基苯甲酸', '麦角酸', '麦角胺', '麦角新碱', '麻黄', '羟亚胺',
    '邻氯苯基环戊酮', '1-苯基-2-溴-1-丙酮', '3-氧-2-苯基丁腈', 'N-苯乙基-4-哌啶酮',
    '4-苯胺基-N-苯乙基哌啶', 'N-甲基-1-苯基-1-氯-2-丙胺', '苯乙酸', '醋酸酐', '乙酸酐',
    '三氯甲烷', '乙醚', '哌啶', '溴素', '1-苯基-1-丙酮', '甲苯', '丙酮', '甲基乙基酮',
    '丁酮', '高锰酸钾', '硫酸', '盐酸',
]
# Solid-waste words in the names of prohibited lines.
WASTE_RE = re.compile('废|碎料|下脚料|渣|垃圾|淤泥|灰|回收|旧衣物|碎织物|边角料|锯末|木屑|落毛|沉积铜|供拆卸')

# Country names the rules spell, after conversion, that OpenCC or the source get wrong.
COUNTRY_FIX = {
    '香港': '中國香港',
    '澳门': '中國澳門',
    '文莱': '汶萊',
    '台澎金马关税区': '中國台灣',
    '老挝': '老撾',
}
# Current official names of entries that the 2018 list names by an older one.
COUNTRY_RENAME = {
    '前南马其顿': '北马其顿',         # since 2019
    '斯威士兰': '埃斯瓦蒂尼',         # since 2018
    '圣其茨和尼维斯': '圣基茨和尼维斯',
}
# Entries that no longer exist, whose successors are rows of their own:
# Serbia and Montenegro (塞尔维亚, 黑山, since 2006) and the Netherlands
# Antilles (库腊索岛, 博内尔, 萨巴, 圣马丁岛, since 2010).
COUNTRY_GONE = {'塞尔维亚和黑山', '荷属安地列斯'}
# Old names of renamed entries that a workbook may still hold (the third rename is a misspelling).
COUNTRY_FORMER = ('前南马其顿', '斯威士兰')


def current_countries(rows):
    out = []
    for r in rows:
        if r['name_cn'] in COUNTRY_GONE:
            continue
        r = dict(r)
        r['name_cn'] = COUNTRY_RENAME.get(r['name_cn'], r['name_cn'])
        out.append(r)
    missing = (set(COUNTRY_RENAME) | COUNTRY_GONE) - {r['name_cn'] for r in rows}
    if missing:
        raise ValueError('countries not in the source: %s' % sorted(missing))
    return out


# Drop-down order: main trading partners and the agreement partners first.
COUNTRY_FIRST = [
    '美国', '日本', '韩国', '香港', '台澎金马关税区', '澳门', '德国', '英国', '法国', '意大利',
    '荷兰', '澳大利亚', '新西兰', '加拿大', '俄罗斯联邦', '巴西', '印度', '新加坡', '马来西亚',
    '泰国', '印度尼西亚', '越南', '菲律宾', '文莱', '柬埔寨', '老挝', '缅甸', '孟加拉国',
    '斯里兰卡', '巴基斯坦', '中国',
]
# Origins without a country of their own get the general rates.
CATCH_ALL_RE = re.compile('其他国家|不详|中性包装|国际组织')

# ISPM 15 is applied by China to wood packaging from every origin; destinations
# below are those known to enforce ISPM 15 on imports (conservative list).
ISPM15_DEST = [
    '美国', '加拿大', '墨西哥', '澳大利亚', '新西兰', '日本', '韩国', '印度', '印度尼西亚',
    '马来西亚', '菲律宾', '土耳其', '以色列', '南非', '埃及', '约旦', '黎巴嫩', '阿曼', '叙利亚',
    '乌克兰', '斯里兰卡', '巴西', '阿根廷', '智利', '秘鲁', '哥伦比亚', '厄瓜多尔',
    '哥斯达黎加', '危地马拉', '巴拉圭', '委内瑞拉', '瑞士', '挪威', '英国', '比利时', '丹麦',
    '德国', '法国', '爱尔兰', '意大利', '卢森堡', '荷兰', '希腊', '葡萄牙', '西班牙',
    '奥地利', '保加利亚', '芬兰', '匈牙利', '马耳他', '波兰', '罗马尼亚', '瑞典',
    '爱沙尼亚', '拉脱维亚', '立陶宛', '斯洛文尼亚', '克罗地亚', '捷克', '斯洛伐克', '塞浦路斯',
]

ORIGIN_NOTICES = [
    # (marks, countries, notice) -- Simplified, converted later.
    ('u', '日本',
     '原产于日本福岛、群马、栃木、茨城、宫城、新潟、长野、埼玉、东京、千叶10个都县的食品、'
     '食用农产品及饲料禁止进口；'),
]


# ---------------------------------------------------------------- helpers

def fmt(x):
    """Plain decimal text for a number; None stays None (NULL)."""
    if x is None:
        return None
    s = ('%.6f' % x).rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s


def pct(text):
    m = re.fullmatch(r'(\d+(?:\.\d+)?)%', text)
    return float(m.group(1)) if m else None


def specific(text):
    """'1.5元/千克' -> (1.5, '千克')."""
    m = re.fullmatch(r'(\d+(?:\.\d+)?)元/(\S+)', text)
    return (float(m.group(1)), m.group(2)) if m else None


COMPOUND_RE = re.compile(
    r'完税价不高于(\d+(?:\.\d+)?)元/(\S+?)：(\d+(?:\.\d+)?)%，'
    r'完税价高于\d+(?:\.\d+)?元/\S+?：(\d+(?:\.\d+)?)%\+(\d+(?:\.\d+)?)元/(\S+?)。')


def compound(text):
    """Threshold duty -> (threshold yuan, below %, above %, above yuan/unit, unit)."""
    m = COMPOUND_RE.fullmatch(text)
    if not m:
        return None
    return (float(m.group(1)), float(m.group(3)), float(m.group(4)),
            float(m.group(5)), m.group(6))


def duty_unit(ln):
    """The unit of the line's specific amounts: one for its MFN, temporary and general texts
    (None when no text names one). Texts that name different units stop the derivation."""
    units = set()
    for text in (ln.mfn, ln.temp, ln.gen):
        s, c = specific(text), compound(text)
        if s:
            units.add(s[1])
        elif c:
            units.add(c[4])
    if len(units) > 1:
        raise ValueError('%s: duty texts name different units %s' % (ln.code, sorted(units)))
    return units.pop() if units else None


# The note of a line whose general rate the source lost (Traditional: written as shown).
LOST_GENERAL_NOTE = '資料來源缺普通稅率'


def general_lost(mfn, general):
    """A general rate below the MFN rate: the law never sets one, so the source lost it."""
    return mfn is not None and general is not None and general < mfn


# The engine's yuan per US dollar (the dated reference rate): compound thresholds are stored in dollars.
USD = agreements.USD_RATE


def write_csv(outdir, table, header, rows):
    """RFC 4180, UTF-8 without BOM, CRLF; None -> unquoted empty (NULL),
    '' -> quoted empty (empty text)."""
    def cell(v):
        if v is None:
            return ''
        v = str(v)
        if v == '' or any(c in v for c in ',"\r\n') or v != v.strip():
            return '"' + v.replace('"', '""') + '"'
        return v
    path = os.path.join(outdir, table + '.csv')
    with open(path, 'w', encoding='utf-8', newline='') as f:
        f.write(','.join(header) + '\r\n')
        for r in rows:
            if len(r) != len(header):
                raise ValueError('%s: row width %d, header %d' % (table, len(r), len(header)))
            f.write(','.join(cell(v) for v in r) + '\r\n')
    return len(rows)


def clean(text):
    # The spreadsheet export left stray blanks, line breaks and wrapping quotes.
    t = ' '.join(text.replace('\r', ' ').replace('\n', ' ').split())
    if len(t) >= 2 and t[0] == '"' and t[-1] == '"':
        t = t[1:-1]
    return t


def clean_remark(text):
    # One remark ends in a quote that opens nothing (4810130001).
    t = clean(text)
    return t[:-1] if t.endswith('"') and t.count('"') % 2 else t


def read_csv(path):
    with open(path, encoding='utf-8-sig', newline='') as f:
        return list(csv.DictReader(f))


# ---------------------------------------------------------------- tariff lines

class Line:
    pass


def read_tariff(srcdir):
    lines = []
    for r in read_csv(os.path.join(srcdir, TARIFF)):
        ln = Line()
        ln.code = r['商品编码'].strip()
        ln.name = clean(r['商品名称'])
        ln.remark = clean_remark(r['商品备注'])
        ln.mfn = clean(r['进口最惠国税率'])
        ln.temp = clean(r['进口暂定税率'])
        ln.gen = clean(r['进口普通税率'])
        ln.agree = r['协定税率']
        ln.cons = clean(r['进口消费税率'])
        ln.vat = clean(r['进口增值税率'])
        ln.exp = clean(r['出口关税率'])
        ln.exptemp = clean(r['出口暂定税率'])
        ln.rebate = clean(r['出口退税率'])
        ln.control = clean(r['通关监管代码']).replace(' ', '')
        ln.insp = clean(r['检验检疫代码']).replace(' ', '')
        ln.unit = clean(r['法定单位'])
        ln.unit2 = clean(r['法定第二单位'])
        ln.decl = clean(r['申报要素'])
        lines.append(ln)
    return lines


def parse_agreements(text):
    return {m.group(1): ''.join(m.group(2).split())
            for m in re.finditer(r'<([^>/]+)>(.*?)</\1>', text, re.S)}


# The source's word for a line without declaration elements.
NO_ELEMENTS = '无'


def declaration_elements(text):
    """'1:品牌类型;2:出口享惠情况' -> ['品牌类型', '出口享惠情况'], in the source's order.
    The items must be numbered 1, 2, 3 ... without a gap."""
    if text in ('', NO_ELEMENTS):
        return []
    items = []
    for k, part in enumerate(text.split(';'), 1):
        m = re.fullmatch(r'(\d+):(.*)', part.strip(), re.S)
        if not m or int(m.group(1)) != k or not m.group(2).strip():
            raise ValueError('declaration elements: item %d of %r' % (k, text))
        items.append(m.group(2).strip())
    return items


def agreement_cells(text):
    """[(tag, rate or None, text)] for every agreement cell that is not empty, in the
    source's tag order: a plain number gives its rate, anything else its words."""
    out = []
    for tag, v in parse_agreements(text).items():
        if v == '':
            continue
        if PLAIN_RATE_RE.fullmatch(v):
            out.append((tag, float(v), None))
        else:
            out.append((tag, None, v))
    return out


def partner_name(tag):
    """Simplified name of an agreement partner, before conversion."""
    return PARTNER_GROUPS.get(tag) or PARTNER_COUNTRY.get(tag, tag)


# Lines whose source rates are missing: values taken from the sibling lines.
MISSING_RATES = {
    # cotton outside the quota under the sliding-scale temporary rate: the
    # sibling 5201000090 (outside quota) has MFN 40 %, general 125 %, VAT 9 %.
    '5201000080': {'mfn': 40.0, 'gen': 125.0, 'vat': 9.0, 'cons': 0.0},
}


def consumption(text):
    """Import consumption tax -> (ad valorem %, specific yuan/unit or None, rule)."""
    p = pct(text)
    if p is not None:
        return p, None, None
    if text == '':
        return None, None, 'missing'
    m = re.fullmatch(r'(\d+(?:\.\d+)?)%\+(\d+(?:\.\d+)?)元/(\S+)', text)
    if m:
        return float(m.group(1)), float(m.group(2)), 'ad valorem part; specific part to cm2003.xf'
    s = specific(text)
    if s:
        return 0.0, s[0], 'specific only: 0 %; amount to cm2003.xf'
    m = re.fullmatch(r'完税价大于等于(\d+(?:\.\d+)?)元：(\d+(?:\.\d+)?)%，完税价小于\d+(?:\.\d+)?元：0。', text)
    if m:
        return float(m.group(2)), None, 'threshold: rate at or above the threshold'
    m = re.fullmatch(r'完税价大于等于(\d+(?:\.\d+)?)元：(\d+(?:\.\d+)?)元/(\S+?)，'
                     r'完税价小于\d+(?:\.\d+)?元：(\d+(?:\.\d+)?)元/\S+?。', text)
    if m:
        return 0.0, float(m.group(2)), 'threshold, specific: 0 %; upper amount to cm2003.xf'
    raise ValueError('unknown consumption tax text: %r' % text)


def derived_texts(lines, countries, modes, titles, goods, heads):
    """(where, Simplified text) of every text a table carries: the one list that
    goes through the conversion, and that the phrase table must cover."""
    out = []
    for ln in lines:
        out += [('zy ' + ln.code, ln.name), ('unit ' + ln.code, ln.unit)]
    out += [('country', c['name_cn']) for c in countries]
    out += [('trade ' + m['code'], m['name']) for m in modes]
    out += [('catalog1', t['title']) for t in titles]
    out += [('class1 ' + g['code'], g['name']) for g in goods]
    out += [('list8', n) for _, n in CATALOGUES] + [('origin8', n) for _, c, n in ORIGIN_NOTICES]
    out += [('cm2003', '增值税'), ('cm2003', '增值税、消费税')]
    out += [('session1 ' + h, n) for h, n in sorted(heads.items())]
    # The commodity sheet's tables.
    for ln in lines:
        out += [('elements ' + ln.code, e) for e in declaration_elements(ln.decl)]
        out += [('lineinfo ' + ln.code, ln.unit2), ('lineinfo ' + ln.code, ln.remark)]
        out += [('agreetext ' + ln.code, v) for _, r, v in agreement_cells(ln.agree) if r is None]
    out += [('agreement partner', n) for n in PARTNER_GROUPS.values()]
    out += controlled.reviewed_texts()
    return [(w, t) for w, t in out if t]


def read_sources(srcdir):
    lines = read_tariff(srcdir)
    if len(lines) != 12030:
        raise SystemExit('expected 12030 tariff lines, found %d' % len(lines))
    countries = current_countries(read_csv(os.path.join(srcdir, 'countries-2018.csv')))
    modes = current_modes(read_csv(os.path.join(srcdir, 'trade-modes-2018.csv')))
    titles = read_csv(os.path.join(HERE, 'titles_zh.csv'))
    goods = read_csv(os.path.join(HERE, 'goods_zh.csv'))
    return lines, countries, modes, titles, goods


def source_texts(srcdir):
    lines, countries, modes, titles, goods = read_sources(srcdir)
    return derived_texts(lines, countries, modes, titles, goods, heading_names(lines))


def derive(srcdir, outdir):
    lines, countries, modes, titles, goods = read_sources(srcdir)

    heads = heading_names(lines)
    texts = [t for _, t in derived_texts(lines, countries, modes, titles, goods, heads)]
    tr = to_traditional(texts)

    notes = Notes()
    zy, temptax, numbertax, doubletax, lostrate = [], [], [], [], []
    fam = {t: [] for t in ('bankonTax', 'mjlTax', 'zhongba', 'Thainland', 'CEpatax',
                           'CEPAAM', 'tehui', 'dmOTHER')}
    cm2003 = []
    by_code = {}
    outside_quota = agreements.out_of_quota(lines)

    for ln in lines:
        code = ln.code
        by_code[code] = ln
        fam_marks = ''
        fix = MISSING_RATES.get(code, {})

        # --- MFN and general duty
        low = pct(ln.mfn) if 'mfn' not in fix else fix['mfn']
        high = pct(ln.gen) if 'gen' not in fix else fix['gen']
        if fix:
            notes.missing.append((code, fix))
        unit_low, unit_high = specific(ln.mfn), specific(ln.gen)
        comp_low, comp_high = compound(ln.mfn), compound(ln.gen)
        nt = None
        unit = duty_unit(ln)
        unit = tr.get(unit, unit) if unit else None
        if low is None and unit_low:
            if not unit_high:
                raise ValueError('%s: specific MFN with non-specific general duty' % code)
            low, high = 0.0, 0.0
            nt = [code, unit_low[0], unit_high[0], unit]
            fam_marks += 'V'
            notes.special.append((code, 'MFN / general', ln.mfn + ' / ' + ln.gen,
                                  'numbertax %s / %s, ad valorem 0' % (fmt(unit_low[0]), fmt(unit_high[0]))))
        elif low is None and comp_low:
            if not comp_high:
                raise ValueError('%s: compound MFN with non-compound general duty' % code)
            # Base rate at the larger ad valorem part so that min() picks the family rate.
            low = max(comp_low[1], comp_low[2])
            high = max(comp_high[1], comp_high[2])
            doubletax.append([code, comp_low[0] / USD, comp_low[1], comp_high[1],
                              comp_low[2], comp_high[2], comp_low[3], comp_high[3], unit])
            fam_marks += 'v'
            notes.special.append((code, 'MFN / general', ln.mfn + ' / ' + ln.gen,
                                  'doubletax, base %s / %s' % (fmt(low), fmt(high))))
        if low is None or high is None:
            raise ValueError('%s: unreadable MFN/general %r %r' % (code, ln.mfn, ln.gen))
        # Compound duties mix a rate and an amount: no one figure to compare.
        if (nt and general_lost(nt[1], nt[2])) or (not nt and not comp_low and general_lost(low, high)):
            lostrate.append([code, 'general', LOST_GENERAL_NOTE])

        vat = pct(ln.vat) if 'vat' not in fix else fix['vat']
        if vat is None:
            raise ValueError('%s: no VAT' % code)

        if 'cons' in fix:
            reg, reg_amount, rule = fix['cons'], None, None
        else:
            reg, reg_amount, rule = consumption(ln.cons)
        if rule == 'missing':
            reg = CONSUMPTION_KNOWN.get(code)
            notes.special.append((code, 'consumption', '(empty)',
                                  'reg_rate %s (%s)' % (fmt(reg) if reg is not None else 'NULL',
                                                        'public schedule' if reg is not None else 'unknown')))
        elif rule:
            notes.special.append((code, 'consumption', ln.cons, 'reg_rate %s; %s' % (fmt(reg), rule)))

        out = pct(ln.exp) if ln.exp else 0.0
        if out is None:
            raise ValueError('%s: export duty %r' % (code, ln.exp))

        # --- temporary rates
        imp_temp = exp_temp = None
        temp_row = None
        if ln.temp:
            p = pct(ln.temp)
            s = specific(ln.temp)
            c = compound(ln.temp)
            if p is not None:
                imp_temp = p
            elif s:
                # Specific temporary duty: ad valorem 0 plus the amount as the MFN-class specific duty.
                imp_temp = 0.0
                gen_amount = unit_high[0] if unit_high else None
                if nt is None or gen_amount is None:
                    raise ValueError('%s: specific temporary rate on a non-specific line' % code)
                nt[1] = s[0]
                notes.special.append((code, 'temporary', ln.temp,
                                      'temptax 0; numbertax lowtax %s' % fmt(s[0])))
            elif c:
                # Threshold temporary duty: below-threshold rate in temptax, both cases in doubletax.
                imp_temp = c[1]
                doubletax.append([code, c[0] / USD, c[1], high, c[2], high, c[3], 0.0, unit])
                fam_marks += 'v'
                notes.special.append((code, 'temporary', ln.temp,
                                      'temptax %s; doubletax' % fmt(c[1])))
            else:
                raise ValueError('%s: temporary rate %r' % (code, ln.temp))
            fam_marks = 'W' + fam_marks
        if ln.exptemp:
            exp_temp = pct(ln.exptemp)
            if exp_temp is None:
                raise ValueError('%s: export temporary %r' % (code, ln.exptemp))
            fam_marks += 'w'
        if imp_temp is not None or exp_temp is not None:
            temptax.append([code,
                            imp_temp if imp_temp is not None else low,
                            high, vat, reg,
                            exp_temp if exp_temp is not None else out])
        if nt:
            numbertax.append(nt)

        # --- agreement rates
        ag = parse_agreements(ln.agree)
        for tag, (table, marks) in AGREEMENTS.items():
            v = ag.get(tag, '')
            if v == '':
                continue
            try:
                rate = float(v)
            except ValueError:
                notes.unusable.append((code, tag, v))
                continue
            fam[table].append([code, rate])
            fam_marks += marks
            if tag == THAI_FROM:
                fam['Thainland'].append([code, rate])
                fam_marks += 'm'
        if code not in outside_quota:
            fam['tehui'].append([code, 0.0])
            fam_marks += LDC_MARKS

        cat_marks = catalogue_marks(ln)
        addmark = cat_marks + fam_marks
        zy.append([code[:8], code[8:], tr[ln.name], fmt(low), fmt(high), fmt(vat),
                   fmt(reg), fmt(out), ln.control or None, addmark or None, tr[ln.unit] or None])

        # --- rebate catalogue
        rb = [pct(x) for x in ln.rebate.split(',')] if ln.rebate else []
        if None in rb:
            raise ValueError('%s: rebate %r' % (code, ln.rebate))
        if len(rb) > 1:
            notes.rebate_multi[ln.rebate] = notes.rebate_multi.get(ln.rebate, 0) + 1
        ts = max(rb) if rb else None
        has_cons = (reg or 0) > 0 or reg_amount
        cm2003.append([code, tr[ln.name], fmt(ts), tr[ln.unit],
                       tr['增值税、消费税'] if has_cons else tr['增值税'],
                       fmt(vat), fmt(reg_amount) if reg_amount is not None else '0',
                       fmt(reg) if reg is not None else '0', None])

    elements, agreerate, agreetext, lineinfo = sheet_tables(
        lines, tr, {c['name_cn'] for c in countries}, notes)

    # ---------------------------------------------------------- write
    n = {}
    n['zy'] = write_csv(outdir, 'zy', ['codehs', 'code_s', 'name', 'low_rate', 'HIGH_RATE',
                                      'TAX_RATE', 'reg_rate', 'out_rate', 'control_ma',
                                      'addmark', 'unit_1'], zy)
    n['temptax'] = write_csv(outdir, 'temptax', ['codehs', 'lowrate', 'highrate', 'addtax', 'xf', 'outtax'],
                             [[r[0]] + [fmt(x) for x in r[1:]] for r in temptax])
    n['numbertax'] = write_csv(outdir, 'numbertax', ['codehs', 'lowtax', 'hightax', 'unit'],
                               [[r[0]] + [fmt(x) for x in r[1:-1]] + [r[-1]] for r in numbertax])
    n['doubletax'] = write_csv(outdir, 'doubletax',
                               ['codehs', 'price', 'lowrate', 'highrate', 'lowoverrate',
                                'highoverrate', 'lowtax', 'hightax', 'unit'],
                               [[r[0]] + [fmt(x) for x in r[1:-1]] + [r[-1]] for r in doubletax])
    n['lostrate'] = write_csv(outdir, 'lostrate', ['code', 'kind', 'note'], lostrate)
    notes.lostrate = lostrate
    fam_cols = {'bankonTax': ('codehs', 'low_rate'), 'mjlTax': ('codehs', 'low_rate'),
                'zhongba': ('code', 'rate'), 'Thainland': ('codehs', 'tax'),
                'CEpatax': ('codehs', 'tax'), 'CEPAAM': ('code', 'rate'),
                'tehui': ('code', 'rate'), 'dmOTHER': ('code', 'rate')}
    for table, cols in fam_cols.items():
        n[table] = write_csv(outdir, table, list(cols), [[c, fmt(r)] for c, r in fam[table]])
    n['elements'] = write_csv(outdir, 'elements', ['code', 'item', 'element'], elements)
    n['agreerate'] = write_csv(outdir, 'agreerate', ['code', 'partner', 'rate'], agreerate)
    n['agreetext'] = write_csv(outdir, 'agreetext', ['code', 'partner', 'txt'], agreetext)
    conv_cn = {c['name_cn'] for c in countries}

    def country(cn):
        if cn not in conv_cn:
            raise ValueError('agreement member not among the countries: ' + cn)
        return country_name(cn, tr)
    ag_rows = agreements.tables(lines, tr, country, lambda tag: sheet_partner(tag, tr, conv_cn),
                                agreement_cells, fmt)
    for table, (header, rows) in ag_rows.items():
        n[table] = write_csv(outdir, table, header, rows)
    notes.agreement_rows = ag_rows
    n['lineinfo'] = write_csv(outdir, 'lineinfo', ['code', 'unit_2', 'outtemp', 'rebate', 'remark'], lineinfo)
    notes.excise = excise.rows(lines, tr, consumption, CONSUMPTION_KNOWN)
    n['excise'] = write_csv(outdir, 'excise', excise.HEADER, excise.csv_rows(notes.excise))
    n['cm2003'] = write_csv(outdir, 'cm2003', ['codehs', 'name1', 'tsrate', 'unit1', 'taxtype',
                                              'taxrate', 'xf', 'xfrate', 'bs'], cm2003)

    names = country_rows(countries, tr)
    n['country1'] = write_csv(outdir, 'country1', ['namech', 'high'], names)
    alias_rows, notes.alias_dropped = country_alias.rows(
        countries, lambda cn: country_name(cn, tr), {o: COUNTRY_RENAME[o] for o in COUNTRY_FORMER},
        lambda cn: bool(CATCH_ALL_RE.search(cn)), search_terms.fold_map())
    notes.alias_rows = alias_rows
    n['countryalias'] = write_csv(outdir, 'countryalias', country_alias.HEADER, alias_rows)
    notes.remedies = remedies.tables({ln.code for ln in lines}, {c for c, _ in names})
    n['remedy'] = write_csv(outdir, 'remedy', remedies.HEADER, remedies.csv_rows(notes.remedies[0], 4))
    n['remedyfirm'] = write_csv(outdir, 'remedyfirm', remedies.FIRM_HEADER,
                                remedies.csv_rows(notes.remedies[1], 3))
    real = [c for c, h in names]
    n['Ciqlice'] = write_csv(outdir, 'Ciqlice', ['co'], [[c] for c in real])
    conv = {c['name_cn']: country_name(c['name_cn'], tr) for c in countries}
    for d in ISPM15_DEST:
        if d not in conv:
            raise ValueError('ISPM 15 destination not among the countries: ' + d)
    n['Ciqliceout'] = write_csv(outdir, 'Ciqliceout', ['co'], [[conv[d]] for d in ISPM15_DEST])
    n['origin8'] = write_csv(outdir, 'origin8', ['code', 'co', 'txt'],
                             [[m, country_name(c, tr), tr[t]] for m, c, t in ORIGIN_NOTICES])

    trade_rows, dzb_rows = trade_tables(modes, tr)
    n['trade'] = write_csv(outdir, 'trade', ['code', 'trade', 'ind'], trade_rows)
    n['dzb'] = write_csv(outdir, 'dzb', ['code', 'area', 'import', 'export'], dzb_rows)

    for table, rows in letter_data.letter_tables(lines, {r[0] for r in country_rows(countries, tr)}).items():
        n[table] = write_csv(outdir, table, letter_data.HEADERS[table], rows)

    n['list8'] = write_csv(outdir, 'list8', ['code', 'listtxt'],
                           [[m, tr[t]] for m, t in CATALOGUES])

    cat_rows = []
    for t in titles:
        no = int(t['no'])
        if t['kind'] == 'section':
            cat_rows.append(['%02d00' % no, '第%s類\u3000' % cn_number(no), tr[t['title']]])
        else:
            cat_rows.append(['%02d%02d' % (int(t['section']), no),
                             '第%s章\u3000' % cn_number(no), tr[t['title']]])
    cat_rows.sort(key=lambda r: r[0])
    n['catalog1'] = write_csv(outdir, 'catalog1', ['catalogno', 'catach', 'catana'], cat_rows)
    # A heading is named by its own text: the HS 2022 English heading. Only the tariff's own
    # headings of chapter 98, which HS does not have, keep the name built from their lines.
    hs_heading = {c: d for c, d in search_terms.hs_descriptions(srcdir) if len(c) == 4}
    n['session1'] = write_csv(outdir, 'session1', ['codehs', 'name'],
                              [[h, hs_heading.get(h) or tr[heads[h]]] for h in sorted(heads)])
    n['note1'] = write_csv(outdir, 'note1', ['catalogno', 'note'], [])

    class_rows = []
    for g in goods:
        code = g['code']
        ln = by_code.get(code)
        if ln is None:
            raise SystemExit('goods_zh.csv: %s (%s) is not a tariff line' % (code, g['name']))
        if g['check'] not in ln.name and g['check'] not in ln.remark:
            raise SystemExit('goods_zh.csv: %s (%s): "%s" not in line name "%s"'
                             % (code, g['name'], g['check'], ln.name))
        class_rows.append([code[:8], code[8:], tr[g['name']]])
    class_rows.sort(key=lambda r: (r[0], r[1], r[2]))
    n['class1'] = write_csv(outdir, 'class1', ['codehs', 'code_s', 'name'], class_rows)
    # The widened name search: folding, everyday words, HS English.
    n.update(search_terms.write_tables(srcdir, outdir, class_rows, sorted(by_code), write_csv))
    # What is controlled behind a line: dual-use entries, precursors, classification decisions.
    n.update(controlled.write_tables(outdir, sorted(by_code), to_traditional, write_csv))

    meta = [
        ['source', 'Customs Tariff of the PRC 2026 (china-tariff-2026.csv, compiled from official '
                   'customs publications, repository Hdycz0921/hscode-data); HS 2022 structure (UN Comtrade, '
                   'datasets/harmonized-system); customs code tables 2018 (bellmit/CESP_WEB)'],
        ['vintage', '2026'],
        ['lines', str(len(zy))],
        ['script', 'tools/data/derive.py'],
        ['characters', 'Traditional, Taiwan standard forms (OpenCC s2tw and the reviewed phrase table)'],
    ]
    n['meta'] = write_csv(outdir, 'meta', ['key', 'value'], meta)

    notes.counts = n
    notes.lines = lines
    notes.texts = texts
    return notes


# Consumption tax where the source cell is empty: from the public schedule.
CONSUMPTION_KNOWN = {
    # cigarettes: class A 56 % (class B 36 %) plus 0.003 yuan per stick; the common class A rate.
    '2402200000': 56.0,
    '2402900001': 56.0,
}


def catalogue_marks(ln):
    c, i, name = ln.control, ln.insp, ln.name
    h4 = ln.code[:4]
    marks = []
    if 'L' in i:
        marks.append('K')
    if any(x in c for x in '7Ov'):
        marks.append('g')
    if '1' in c:
        marks.append('Y')
    if any(x in c for x in '4xy'):
        marks.append('4')
    if any(x in c for x in '23G'):
        marks.append('E')
        # G is the directed export licence, issued for precursor chemicals only.
        if 'G' in c or any(p in name for p in PRECURSORS):
            marks.append('b')
    if ('1' in c and h4 in ('2903', '3827')) or '受控用途' in name:
        marks.append('c')
    if 'X' in c:
        marks.append('X')
    if 't' in c:
        marks.append('T')
    if '9' in c:
        marks.append('9')
        if WASTE_RE.search(name):
            marks.append('6')
    if '8' in c:
        marks.append('z')
    if '6' in c:
        marks.append('o')
    if 'E' in c or 'F' in c:
        marks.append('p')
    if 'I' in c or 'W' in c:
        marks.append('h')
    if 'S' in c:
        marks.append('s')
    if h4 in ('8506', '8507'):
        marks.append('j')
    if h4 in ('3208', '3209', '3210'):
        marks.append('f')
    if 'R' in i or 'S' in i:
        marks.append('u')
    if i.replace('.', ''):
        marks.append('R')
    order = [m for m, _ in CATALOGUES]
    return ''.join(sorted(set(marks), key=order.index))


def cn_number(n):
    digits = '零一二三四五六七八九'
    if n < 10:
        return digits[n]
    tens, ones = divmod(n, 10)
    return ('' if tens == 1 else digits[tens]) + '十' + (digits[ones] if ones else '')


def heading_names(lines):
    """Chinese heading names from the tariff's own line names (see NOTES)."""
    groups = {}
    for ln in lines:
        groups.setdefault(ln.code[:4], []).append(ln.name)
    out = {}
    for h, names in groups.items():
        out[h] = heading_name(names)
    return out


def _strip_other(s):
    return s[2:] if s.startswith('其他') and len(s) > 2 else s


def heading_name(names, items=3, limit=48):
    """Common prefix of the line names (cut after its last 的) followed by the
    shortest distinct remainders, in tariff order; "等" when some are left out."""
    uniq = list(dict.fromkeys(_strip_other(n) for n in names))
    if len(uniq) == 1:
        return uniq[0]
    prefix = os.path.commonprefix(uniq)
    if '的' in prefix:
        prefix = prefix[:prefix.rindex('的') + 1]
    elif len(prefix) < 2:
        prefix = ''
    rest = list(dict.fromkeys(u[len(prefix):] for u in uniq if u[len(prefix):]))
    rest = [r for r in rest if not r.startswith('其他')] or rest
    keep = sorted(sorted(rest, key=len)[:items], key=rest.index)
    text = prefix + '、'.join(keep)
    while len(text) > limit and len(keep) > 1:
        keep = keep[:-1]
        text = prefix + '、'.join(keep)
    if len(text) > limit * 2:
        cut = max(text.rfind(c, 0, limit) for c in '；;，,、')
        text = text[:cut] if cut > 0 else text[:limit]
        keep = []
    if len(keep) < len(rest) and not text.endswith('等'):
        text += '等'
    return text


def country_name(cn, tr):
    return COUNTRY_FIX.get(cn) or tr[cn]


def sheet_tables(lines, tr, country_cn, notes):
    """Rows of elements, agreerate, agreetext and lineinfo (the commodity sheet's tables).
    tr maps each Simplified text to its Traditional form; country_cn holds the Simplified
    country names; lines without elements and cells in words are noted."""
    elements, agreerate, agreetext, lineinfo = [], [], [], []
    for ln in lines:
        code = ln.code
        items = declaration_elements(ln.decl)
        if not items:
            notes.no_elements.append((code, ln.decl))
        for k, e in enumerate(items, 1):
            elements.append([code, str(k), tr[e]])
        for tag, rate, words in agreement_cells(ln.agree):
            partner = sheet_partner(tag, tr, country_cn)
            if rate is not None:
                agreerate.append([code, partner, fmt(rate)])
            else:
                agreetext.append([code, partner, tr[words]])
                notes.worded.append((code, tag, words))
        out_temp = pct(ln.exptemp) if ln.exptemp else None
        if ln.exptemp and out_temp is None:
            raise ValueError('%s: export temporary %r' % (code, ln.exptemp))
        lineinfo.append([code, tr[ln.unit2] or None, fmt(out_temp), ln.rebate or None, tr[ln.remark] or None])
    return elements, agreerate, agreetext, lineinfo


def sheet_partner(tag, tr, country_cn):
    """Traditional name of an agreement partner: a group's own name, or the country1 name."""
    if tag in PARTNER_GROUPS:
        return tr[PARTNER_GROUPS[tag]]
    cn = partner_name(tag)
    if cn not in country_cn:
        raise ValueError('agreement partner not among the countries: ' + tag)
    return country_name(cn, tr)


def country_rows(countries, tr):
    """Drop-down order: partners first, then the source order; a name that is
    part of another name goes first so a contains-lookup finds it."""
    src = [c['name_cn'] for c in countries]
    order = [c for c in COUNTRY_FIRST if c in src] + [c for c in src if c not in COUNTRY_FIRST]
    missing = [c for c in COUNTRY_FIRST if c not in src]
    if missing:
        raise ValueError('unknown countries in COUNTRY_FIRST: %s' % missing)
    names = [country_name(c, tr) for c in order]
    high = {country_name(c, tr): ('H' if CATCH_ALL_RE.search(c) else 'L') for c in src}
    # Move each name in front of the first earlier name that contains it.
    changed = True
    while changed:
        changed = False
        for i, a in enumerate(names):
            for j in range(i):
                if a in names[j]:
                    names.insert(j, names.pop(i))
                    changed = True
                    break
            if changed:
                break
    return [[nm, high[nm]] for nm in names]


# ---------------------------------------------------------------- trade modes

# Direction of each supervision letter (current customs meaning; see NOTES).
# The sides come from the letter table; K also switches the certification rule on import.
IMPORT_LETTERS, EXPORT_LETTERS = letter_data.sides(letter_data.read_letters())
IMPORT_LETTERS |= {'K'}
LICENCE_IMPORT = set('127Oqtv' 'NeYu')     # licences and quotas waived for bonded entry
LICENCE_EXPORT = set('4xy5')               # export licences


def mode_sets(code):
    """Import and export letters of one trade mode (same in both areas)."""
    gen_imp = IMPORT_LETTERS - set('uv')          # processing variants
    gen_exp = EXPORT_LETTERS - set('xy')          # processing / border variants
    banned_imp = set('69')
    kind = MODE_KIND.get(code, 'general')
    if kind == 'general':
        return gen_imp, gen_exp
    if kind == 'border':
        return gen_imp, (gen_exp - {'4'}) | {'y'}
    if kind == 'processing':
        # Licences of the processing-trade variety replace the general ones; no CCC for re-export.
        # Tariff quota certificates (t, e) serve every trade mode (see NOTES).
        imp = (gen_imp - {'1', '7', 'O', 'N', 'Y', 'K', 'q'}) | ({'u', 'v'} & IMPORT_LETTERS)
        exp = (gen_exp - {'4'}) | {'x'}
        return imp, exp
    if kind == 'domestic_sale':
        # Bonded goods released to the home market: import licences fall due now.
        return gen_imp - {'A', 'D'}, set()
    if kind == 'bonded':
        imp = gen_imp - LICENCE_IMPORT - {'K'}
        exp = gen_exp - LICENCE_EXPORT
        return imp, exp
    if kind == 'return':
        # Goods going back where they came from: only bans and the controls that follow the goods.
        keep_imp = banned_imp | set('FIWLXJDk')
        keep_exp = set('38EGIWLXJDkVz')
        return gen_imp & keep_imp, gen_exp & keep_exp
    if kind == 'temporary':
        # Exhibits, repairs, temporary admission: bans, inspection and the controlled substances.
        keep_imp = banned_imp | set('ADFIWLXJkPQRSUZbf')
        keep_exp = set('38BDEGIWLXJkVz')
        return gen_imp & keep_imp, gen_exp & keep_exp
    if kind == 'free':
        # Gifts, aid, samples, office goods: licences waived except bans and special controls.
        keep_imp = banned_imp | set('ADFIWLXJkPQRSUZbfK2M')
        keep_exp = set('38BDEGIWLXJkVz')
        return gen_imp & keep_imp, gen_exp & keep_exp
    if kind == 'nonphysical':
        # No goods cross the border: nothing applies.
        return set(), set()
    raise ValueError(kind)


# Supervision modes added after the 2018 list, and the official names of two
# modes that the list names informally; all from the customs announcements
# named in NOTES.md.  New modes take the kind of the closest existing mode.
MODE_ADD = [
    ('1039', '市场采购'),                        # export of market purchases, like general trade
    ('1239', '保税跨境贸易电子商务A'),           # like 1210
    ('9710', '跨境电子商务企业对企业直接出口'),  # like 9610
    ('9810', '跨境电子商务出口海外仓'),          # like 9610
]
MODE_RENAME = {
    '1210': '保税跨境贸易电子商务',
    '9610': '跨境贸易电子商务',
}


def current_modes(rows):
    codes = {r['code'] for r in rows}
    if set(MODE_RENAME) - codes or codes & {c for c, _ in MODE_ADD}:
        raise ValueError('trade mode list changed: check MODE_ADD and MODE_RENAME')
    out = [dict(r, name=MODE_RENAME.get(r['code'], r['name'])) for r in rows]
    out += [{'code': c, 'name': n, 'full_name': n} for c, n in MODE_ADD]
    return out


MODE_KIND = {}
for _k, _codes in {
    'border': '4019 4039 4139',
    'processing': '0214 0255 0258 0300 0314 0320 0420 0513 0615 0654 0657 0700 0715 0815 1215 1427 4400 4600',
    'domestic_sale': '0245 0345 0444 0445 0446 0544 0545 0642 0644 0744 0844 0845 0500',
    'bonded': '0200 0400 1139 1200 1210 1239 1233 1234 1741 1831 5000 5010 5015 5033 5100 5200 5300 5335 6033',
    'return': '0265 0466 0664 0864 0865 4500 4539 4561 5361',
    'temporary': '1300 2600 2700',
    'free': '2439 2939 3010 3039 3100 3339 3511 3611 3612 4200 4239 9839',
    'nonphysical': '9700 9800',
}.items():
    for _c in _codes.split():
        MODE_KIND[_c] = _k


def letters(s):
    # Digits first, then upper case, then lower case: easy to read and stable.
    return ''.join(sorted(s, key=lambda ch: (not ch.isdigit(), ch.islower(), ch)))


def trade_tables(modes, tr):
    rows = sorted(modes, key=lambda m: (m['code'] != '0110', m['code']))
    trade_rows, dzb_rows = [], []
    for i, m in enumerate(rows, 1):
        trade_rows.append([m['code'], tr[m['name']], str(i)])
    for m in sorted(modes, key=lambda m: m['code']):
        imp, exp = mode_sets(m['code'])
        for area in ('1', 'o'):
            dzb_rows.append([m['code'], area, letters(imp) or None, letters(exp) or None])
    return trade_rows, dzb_rows


# ---------------------------------------------------------------- notes data

class Notes:
    def __init__(self):
        self.special = []
        self.unusable = []
        self.missing = []
        self.rebate_multi = {}
        self.no_elements = []
        self.worded = []
        self.excise = []
        self.remedies = ([], [])
        self.lostrate = []


def write_notes(outdir, notes):
    """data/NOTES.md = the prose of NOTES.in.md with the generated tables filled in."""
    n = notes.counts
    zy = read_csv(os.path.join(outdir, 'zy.csv'))
    mark_count = {}
    for r in zy:
        for ch in r['addmark']:
            mark_count[ch] = mark_count.get(ch, 0) + 1
    list8 = read_csv(os.path.join(outdir, 'list8.csv'))
    blocks = {}
    kinds = {}
    for a, c, k, src in notes.alias_rows:
        kinds[k] = kinds.get(k, 0) + 1
    blocks['ALIAS_KINDS'] = md_table(['kind', 'aliases'], [[k, str(kinds.get(k, 0))] for k in country_alias.KINDS])
    blocks['ALIAS_DROPPED'] = '\n'.join('- %s (%s): %s' % d for d in notes.alias_dropped)
    blocks['COUNTS'] = md_table(['table', 'rows'], [[t, str(c)] for t, c in sorted(n.items(), key=lambda x: x[0].lower())])
    blocks['CATALOGUES'] = md_table(
        ['mark', 'catalogue', 'lines', 'rule'],
        [[r['code'], r['listtxt'], str(mark_count.get(r['code'], 0)), CATALOGUE_RULES[r['code']]] for r in list8])
    blocks['FAMILIES'] = md_table(
        ['mark', 'table', 'lines'],
        [[m, FAMILY_TABLE[m], str(mark_count.get(m, 0))] for m in FAMILY_MARKS if m != '8'])
    blocks['SPECIAL'] = md_table(['code', 'column', 'source text', 'stored as'],
                                 [[c, k, t.replace('|', '\\|'), v] for c, k, t, v in notes.special])
    unus = {}
    for code, tag, v in notes.unusable:
        unus.setdefault(tag, []).append('%s `%s`' % (code, v))
    blocks['UNUSABLE'] = '\n'.join('- %s (%d): %s' % (tag, len(v), '; '.join(v)) for tag, v in unus.items())
    blocks['NO_ELEMENTS'] = '%d (%s).' % (len(notes.no_elements), ', '.join(c for c, _ in notes.no_elements))
    worded = {}
    for code, tag, v in notes.worded:
        worded.setdefault((tag, v), []).append(code)
    blocks['WORDED'] = md_table(['partner (source tag)', 'source text', 'lines'],
                                [[tag, v.replace('|', '\\|'), '%d: %s' % (len(c), ' '.join(c))]
                                 for (tag, v), c in sorted(worded.items(), key=lambda x: x[1][0])])
    blocks['REBATE'] = md_table(['source cell', 'lines', 'tsrate'],
                                [[k, str(v), max(k.replace('%', '').split(','), key=float)]
                                 for k, v in sorted(notes.rebate_multi.items())])
    empty_rebate = sum(1 for ln in notes.lines if not ln.rebate)
    blocks['EMPTY_REBATE'] = str(empty_rebate)
    n_lines = len(notes.lines)
    count = lambda f: sum(1 for ln in notes.lines if f(ln))
    no_family = [t for t in parse_agreements(notes.lines[0].agree) if t not in AGREEMENTS]
    gaps = [
        'Lines without an MFN or general rate cell: %d (5201000080, documented value).'
        % count(lambda ln: not ln.mfn or not ln.gen),
        'Lines without a VAT cell: %d (5201000080, documented value).' % count(lambda ln: not ln.vat),
        'Lines without a consumption tax cell: %d (cigarettes take the public rate; 5201000080 takes 0).'
        % count(lambda ln: not ln.cons),
        'Consumption tax cells in words or amounts: %d (resolved as listed above).'
        % count(lambda ln: ln.cons and pct(ln.cons) is None),
        'Specific or compound MFN duties: %d; temporary rates that are not a percentage: %d.'
        % (count(lambda ln: ln.mfn and pct(ln.mfn) is None), count(lambda ln: ln.temp and pct(ln.temp) is None)),
        'Agreement cells left out because they are not a plain number: %d.' % len(notes.unusable),
        'Agreement tags without a 2004 family: %d (%s); the tax engine reads their rates through '
        '`agreement` and `agreemember`, the commodity sheet shows them (`agreerate`).'
        % (len(no_family), ', '.join(no_family)),
        'Agreement cells in words: %d (`agreetext`, listed above).' % len(notes.worded),
        'ASEAN cells that are empty (no ASEAN, Thai marks): %d lines; Asia-Pacific: %d; Pakistan: %d; '
        'Hong Kong: %d; Macao: %d.' % tuple(
            count(lambda ln, t=t: parse_agreements(ln.agree).get(t, '') == '')
            for t in ('东盟', '亚太', '巴基斯坦', '香港', '澳门')),
        '`mjlTax` is empty: the sources have no separate Bangladesh rate.',
        'Export rebate cells with several rates: %d (highest taken); empty: %d (NULL).'
        % (sum(notes.rebate_multi.values()), empty_rebate),
        'Trade remedy duties: not in the sources; the measures found are bundled by hand in '
        '`remedy` (below), mark `8` stays unset. The retaliatory tariffs before 2025: not shipped.',
        '`note1`: 0 of %d section and chapter rows have a note.' % notes.counts['catalog1'],
        '`session1`: all %d names are built from line names, none is an official heading text.'
        % notes.counts['session1'],
        '`cm2003.bs`: NULL on all %d rows.' % n_lines,
        '`Ciqliceout` lists %d destinations (conservative); `origin8` holds %d notice.'
        % (notes.counts['Ciqliceout'], notes.counts['origin8']),
        'Line names keep the source wording; %d lines share %d names.' % shared_names(notes.lines),
    ]
    blocks['GAPS'] = '\n'.join('- ' + g for g in gaps)
    src = {ln.code: ln for ln in notes.lines}
    blocks['LOSTRATE'] = md_table(['code', 'kind', 'MFN / general in the source', 'note'],
                                  [[c, k, '%s / %s' % (src[c].mfn, src[c].gen), t]
                                   for c, k, t in notes.lostrate])
    blocks['TEMP_EQUAL'] = str(count(lambda ln: ln.temp and pct(ln.temp) is not None
                                     and pct(ln.temp) == pct(ln.mfn)))
    blocks['COUNTRIES'] = str(notes.counts['country1'])
    blocks['EXCISE'] = excise.notes_block(notes.excise)
    blocks['REMEDIES'] = remedies.notes_block(*notes.remedies)
    blocks.update(conversion_blocks(notes))
    dz_rows = read_csv(os.path.join(outdir, 'dzb.csv'))
    kind_sets = {MODE_KIND.get(r['code'], 'general'): (r['import'] or '', r['export'] or '')
                 for r in dz_rows if r['area'] == 'o'}
    letter_rows, dest_rows = letter_data.notes_blocks(notes.lines, kind_sets)
    blocks['LETTERS'] = md_table(['letter', 'name', 'side', 'the audit lists', 'depends on',
                                  'not under the trade-mode kinds', 'lines', 'source'],
                                 letter_rows)
    blocks['LETTER_DEST'] = md_table(['letter', 'destination', 'since', 'note', 'source'], dest_rows)
    blocks.update(agreements.notes_blocks(notes.agreement_rows))
    dz = read_csv(os.path.join(outdir, 'dzb.csv'))
    tr_rows = {r['code']: r['trade'] for r in read_csv(os.path.join(outdir, 'trade.csv'))}
    kinds = {}
    for code in sorted(tr_rows):
        kinds.setdefault(MODE_KIND.get(code, 'general'), []).append(code)
    sets = {}
    for r in dz:
        if r['area'] == 'o':
            sets[MODE_KIND.get(r['code'], 'general')] = (r['import'], r['export'])
    blocks['DZB'] = md_table(['kind', 'modes', 'import letters', 'export letters'],
                             [[k, ' '.join(v), sets[k][0] or '(none)', sets[k][1] or '(none)']
                              for k, v in kinds.items()])
    with open(os.path.join(HERE, 'NOTES.in.md'), encoding='utf-8') as f:
        text = f.read()
    for k, v in blocks.items():
        text = text.replace('@' + k + '@', v)
    left = re.findall(r'@[A-Z_]+@', text)
    if left:
        raise ValueError('unfilled NOTES blocks: %s' % left)
    with open(os.path.join(outdir, 'NOTES.md'), 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)


def conversion_blocks(notes):
    """Counts of the character review for NOTES.md."""
    multi = zhconv.one_to_many()
    texts = sorted({t for t in notes.texts if t})
    plain = dict(zip(texts, zhconv.opencc(texts)))
    tr = zhconv.to_traditional(texts)
    occ, diff = 0, {}
    for t in texts:
        for i, c in enumerate(t):
            if c in multi:
                occ += 1
                if plain[t][i] != tr[t][i]:
                    k = (c, plain[t][i], tr[t][i])
                    diff[k] = diff.get(k, 0) + 1
    rows = [[c, a, b, str(n)] for (c, a, b), n in sorted(diff.items(), key=lambda x: (-x[1], x[0]))]
    return {'MULTI': str(len(multi)), 'OCCURRENCES': str(occ), 'PHRASES': str(len(zhconv.table().rows)),
            'DECISIONS': md_table(['character', 'OpenCC', 'decided', 'occurrences'], rows)}


def shared_names(lines):
    count = {}
    for ln in lines:
        count[ln.name] = count.get(ln.name, 0) + 1
    shared = [n for n, k in count.items() if k > 1]
    return sum(count[n] for n in shared), len(shared)


def md_table(header, rows):
    out = ['| ' + ' | '.join(header) + ' |', '|' + '---|' * len(header)]
    out += ['| ' + ' | '.join(r) + ' |' for r in rows]
    return '\n'.join(out)


FAMILY_TABLE = {
    'W': 'temptax (import)', 'w': 'temptax (export)', 'V': 'numbertax', 'v': 'doubletax',
    'M': 'bankonTax', 'A': 'zhongba', 'm': 'Thainland', 'n': 'CEpatax', 'S': 'CEPAAM',
    'a': 'tehui (柬埔寨)', 'B': 'tehui (緬甸)', 'C': 'tehui (老撾)', 'D': 'tehui (孟加拉國)',
    'F': 'dmOTHER (汶萊)', 'G': 'dmOTHER (柬埔寨)', 'I': 'dmOTHER (印度尼西亞)', 'J': 'dmOTHER (老撾)',
    'N': 'dmOTHER (馬來西亞)', 'O': 'dmOTHER (緬甸)', 'P': 'dmOTHER (新加坡)', 'Q': 'dmOTHER (泰國)',
    'r': 'dmOTHER (越南)',
}

CATALOGUE_RULES = {
    'K': 'inspection categories contain L (compulsory certification check on entry)',
    'g': 'supervision letters contain 7, O or v (automatic import licence)',
    'Y': 'supervision letters contain 1 (import licence)',
    '4': 'supervision letters contain 4, x or y (export licence, any variety)',
    'E': 'supervision letters contain 2, 3 or G (dual-use import / export licence)',
    'b': 'letter G (directed export licence), or a dual-use line (2 or 3) whose name holds a substance of the public precursor list',
    'c': 'letter 1 in headings 2903 / 3827, or the name says 受控用途 (controlled use)',
    'X': 'supervision letters contain X (toxic chemicals release notice)',
    'T': 'supervision letters contain t (tariff quota certificate)',
    '9': 'supervision letters contain 9 (import prohibited)',
    'z': 'supervision letters contain 8 (export prohibited)',
    'o': 'supervision letters contain 6 (used machinery import prohibited)',
    '6': 'import prohibited (9) and the name is a waste, scrap, residue or ash',
    'p': 'supervision letters contain E or F (endangered species certificates)',
    'h': 'supervision letters contain I or W (psychotropic / narcotic permits)',
    's': 'supervision letters contain S (pesticide registration)',
    'j': 'heading 8506 or 8507 (primary cells, accumulators)',
    'f': 'heading 3208, 3209 or 3210 (paints and varnishes)',
    'u': 'inspection categories contain R or S (food hygiene on import / export)',
    'R': 'any inspection category at all',
}


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    srcdir = argv[1]
    outdir = argv[2] if len(argv) > 2 else os.path.join(HERE, '..', '..', 'data')
    os.makedirs(outdir, exist_ok=True)
    notes = derive(srcdir, outdir)
    write_notes(outdir, notes)
    for t, c in sorted(notes.counts.items()):
        print('%-11s %6d' % (t, c))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
