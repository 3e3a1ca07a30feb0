"""The consumption tax as it is levied at import: the table `excise`.

One row per line whose consumption tax is more than a plain percentage: a specific amount
(with the unit the law states it in and the factors that turn the line's legal units into
it), a price threshold, or a rule that nothing is levied at import (taxed at retail,
suspended). Lines with a plain percentage and no such rule have no row; the engine then
uses `zy.reg_rate` alone.
"""

import re

# Units the law states amounts in, written as the tables write units.
LITRE, TONNE, STICK = '升', '噸', '支'

# Official conversions of the consumption tax rules: litres in one tonne.
LITRES_PER_TONNE = {
    '汽油': 1388, '柴油': 1176, '航空煤油': 1246, '石脑油': 1385, '溶剂油': 1282,
    '润滑油': 1126, '燃料油': 1015, '啤酒': 988, '黄酒': 962,
}
PRODUCT_NAME = {'汽油': '汽油', '柴油': '柴油', '航空煤油': '航空煤油', '石脑油': '石腦油',
                '溶剂油': '溶劑油', '润滑油': '潤滑油', '燃料油': '燃料油'}
CONVERSION_SOURCE = '消費稅暫行條例實施細則第十條（財政部、國家稅務總局令第51號，2008年12月15日）'

# Refined oil lines whose name names one product of the conversion table (the word must be
# in the line name; derive stops otherwise). Other oil lines need the litres as declared.
OIL_PRODUCT = {
    '2710121000': '汽油', '2710122000': '石脑油', '2710123000': '溶剂油',
    '2710192410': '燃料油', '2710192490': '燃料油', '2710192600': '柴油',
    '2710199100': '润滑油', '2710199310': '润滑油', '2710199390': '润滑油',
}

# Beer and yellow wine: the law states the amount per tonne; the tariff's per-litre
# figures are these divided by the litres per tonne (derive checks that).
PER_TONNE = {
    '2203000000': ('啤酒', 250.0, 220.0),
    '2206001000': ('黄酒', 240.0, None),
}
BEER_SOURCE = '消費稅暫行條例稅目稅率表（啤酒甲類250元/噸、乙類220元/噸；黃酒240元/噸）'

# Cigarettes: the tariff cell is empty. Two classes by the price of a standard carton of 200
# sticks: class A 56 %, class B 36 %, both with 0.003 yuan a stick. The price that decides the
# class is (customs value + duty + specific tax of one carton) / (1 - 36 %).
CIGARETTES = {'2402200000', '2402900001'}
CIGARETTE_CLASS = {'threshold': 70.0, 'rate': 56.0, 'lowrate': 36.0, 'amount': 0.003,
                   'testrate': 36.0, 'testsize': 200.0}
CIGARETTE_RULE = ('每標準條（200支）進口卷煙確定適用比例稅率的價格70元及以上為甲類（56%加每支0.003元），'
                  '以下為乙類（36%加每支0.003元）；價格＝（每條關稅完稅價格＋每條關稅＋每條定額消費稅0.6元）'
                  '÷（1－36%）')
CIGARETTE_SOURCE = ('財政部、國家稅務總局關於調整煙產品消費稅政策的通知（財稅〔2009〕84號）；'
                    '財政部、國家稅務總局關於調整進口卷煙消費稅稅率的通知（財稅〔2004〕22號）；'
                    '海關總署公告2009年第27號（2009年6月1日起）；條文未能與官方原文核對（check）')

RETAIL_SOURCE = ('金銀首飾：財稅字〔1994〕95號；鑽石及鑽石飾品：財稅〔2001〕176號；'
                 '鉑金首飾：財稅〔2003〕86號（改在零售環節徵收）')
SUSPENDED_SOURCE = '財政部、國家稅務總局關於提高成品油消費稅稅率後相關成品油消費稅政策問題的通知（財稅〔2008〕168號）'
TARIFF_SOURCE = '2026年進口稅則消費稅欄'
HEADER = ['code', 'rate', 'amount', 'unit', 'factor', 'factor2', 'unit2', 'threshold', 'per',
          'lowrate', 'lowamount', 'levy', 'rule', 'source', 'testrate', 'testsize']


def retail(ln):
    """Gold, silver, platinum and diamond jewellery, and diamonds: taxed at retail."""
    if ln.code.startswith('7113') and ln.cons == '0%':
        return re.search('金|银|铂|钻石', ln.name) is not None
    return ln.code.startswith('7102') and ln.cons == '0%' and '工业' not in ln.name


def suspended(ln):
    return ln.code.startswith('271019') and '航空煤油' in ln.name and ln.cons == '0%'


def factors(ln, unit, tr, per_legal=None):
    """(units of `unit` per legal unit, per second unit) where a conversion exists."""
    u1, u2 = tr.get(ln.unit, ln.unit), tr.get(ln.unit2, ln.unit2)
    f1 = 1.0 if u1 == unit else per_legal
    f2 = 1.0 if u2 == unit else (1000.0 if (u2, unit) == ('千支', STICK) else None)
    return f1, f2


def row(ln, tr, rate, amount=None, unit=None, f1=None, f2=None, threshold=None, per=None,
        lowrate=None, lowamount=None, levy='import', rule='', source=TARIFF_SOURCE, testrate=None,
        testsize=None):
    return [ln.code, rate, amount, unit, f1, f2, tr.get(ln.unit2, ln.unit2) or None, threshold, per,
            lowrate, lowamount, levy, rule, source, testrate, testsize]


def rows(lines, tr, consumption, known):
    """The `excise` rows, in code order; `consumption` parses a source cell, `known`
    holds the rates of the lines whose cell is empty."""
    out = []
    for ln in lines:
        cell = ln.cons
        if retail(ln):
            out.append(row(ln, tr, 0.0, levy='retail', rule='金銀、鉑金、鑽石首飾及鑽石在零售環節徵收消費稅',
                           source=RETAIL_SOURCE))
            continue
        if suspended(ln):
            out.append(row(ln, tr, 0.0, levy='suspended', rule='航空煤油暫緩徵收消費稅',
                           source=SUSPENDED_SOURCE))
            continue
        if ln.code in CIGARETTES:
            c = CIGARETTE_CLASS
            if known[ln.code] != c['rate']:
                raise ValueError('%s: class A rate %s, the schedule says %s' % (ln.code, known[ln.code], c['rate']))
            f1, f2 = factors(ln, STICK, tr)
            # The class price is per carton, not per legal unit: `per` stays empty.
            out.append(row(ln, tr, c['rate'], c['amount'], STICK, f1, f2, threshold=c['threshold'],
                           lowrate=c['lowrate'], lowamount=c['amount'], rule=CIGARETTE_RULE,
                           source=CIGARETTE_SOURCE, testrate=c['testrate'], testsize=c['testsize']))
            continue
        if not cell or re.fullmatch(r'\d+(\.\d+)?%', cell):
            continue
        m = re.fullmatch(r'完税价大于等于(\d+(?:\.\d+)?)元：(\d+(?:\.\d+)?)%，完税价小于\d+(?:\.\d+)?元：0。', cell)
        if m:
            threshold, rate = float(m.group(1)), float(m.group(2))
            # Goods sold by the piece (片, 张) are priced per piece: the line's second unit.
            per = '2' if '片' in ln.name and tr.get(ln.unit2, ln.unit2) == '件' else '1'
            what = '每件' if per == '2' else '每' + tr.get(ln.unit, ln.unit)
            out.append(row(ln, tr, rate, threshold=threshold, per=per, lowrate=0.0,
                           rule='完稅價格%s%s元及以上徵收%s%%' % (what, fmt(threshold), fmt(rate))))
            continue
        if ln.code in PER_TONNE:
            product, high, low = PER_TONNE[ln.code]
            litres = LITRES_PER_TONNE[product]
            amounts = re.findall(r'(\d+(?:\.\d+)?)元/升', cell)
            want = [high] + ([low] if low is not None else [])
            if [round(a / litres, 4) for a in want] != [float(a) for a in amounts]:
                raise ValueError('%s: per-tonne amounts %s do not give the tariff cell %r' % (ln.code, want, cell))
            f1, f2 = factors(ln, TONNE, tr, 1.0 / litres)
            t = re.match(r'完税价大于等于(\d+(?:\.\d+)?)元', cell)
            if t:
                out.append(row(ln, tr, 0.0, high, TONNE, f1, f2, threshold=float(t.group(1)), per='1',
                               lowrate=0.0, lowamount=low,
                               # The threshold as money; the exact figure stays in `threshold`.
                               rule='每升完稅價格%s元及以上每噸%s元，以下每噸%s元（每噸%d升）'
                                    % (money(float(t.group(1))), fmt(high), fmt(low), litres),
                               source=BEER_SOURCE + '；' + CONVERSION_SOURCE))
            else:
                out.append(row(ln, tr, 0.0, high, TONNE, f1, f2,
                               rule='每噸%s元（每噸%d升）' % (fmt(high), litres),
                               source=BEER_SOURCE + '；' + CONVERSION_SOURCE))
            continue
        rate, amount, _ = consumption(cell)
        unit = re.search(r'元/(\S+)$', cell).group(1)
        unit = tr.get(unit, unit)
        product = OIL_PRODUCT.get(ln.code)
        if product and product not in ln.name:
            raise ValueError('%s: %s not in the line name %r' % (ln.code, product, ln.name))
        per_legal = LITRES_PER_TONNE[product] / 1000.0 if product and ln.unit == '千克' else None
        f1, f2 = factors(ln, unit, tr, per_legal)
        rule = ('%s%%加每%s%s元' % (fmt(rate), unit, fmt(amount))) if rate else '每%s%s元' % (unit, fmt(amount))
        if product:
            rule += '（%s每噸%d升）' % (PRODUCT_NAME[product], LITRES_PER_TONNE[product])
        out.append(row(ln, tr, rate, amount, unit, f1, f2, rule=rule,
                       source=TARIFF_SOURCE + ('；' + CONVERSION_SOURCE if product else '')))
    return out


def money(x):
    """An amount of yuan as it is written: two decimals, or none when whole."""
    return fmt(x) if x == int(x) else '%.2f' % x


def fmt(x):
    if x is None:
        return None
    s = '%.12g' % x
    return '0' if s == '-0' else s


def csv_rows(table):
    return [[r[0]] + [fmt(v) if isinstance(v, float) else v for v in r[1:]] for r in table]


def notes_block(table):
    """The table for NOTES.md: every line with its stored rule."""
    out = ['| code | levy | rate | amount | threshold | rule |', '|---|---|---|---|---|---|']
    for r in table:
        amount = '%s/%s' % (fmt(r[2]), r[3]) if r[2] else ''
        if r[2] and r[10]:
            amount += ' (below: %s)' % fmt(r[10])
        if r[15]:
            thr = '%s per %s %s (class price at %s%%)' % (fmt(r[7]), fmt(r[15]), r[3], fmt(r[14]))
        elif r[7]:
            thr = '%s per %s' % (fmt(r[7]), 'second unit' if r[8] == '2' else 'legal unit')
        else:
            thr = ''
        out.append('| %s | %s | %s | %s | %s | %s |' % (r[0], r[11], fmt(r[1]), amount, thr, r[12]))
    return '\n'.join(out)
