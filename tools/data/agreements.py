"""The agreement tables of today's tariff: which agreement covers which origin, the agreement
cells that are not a plain rate, the dollar reference rate and the origin-specific additional
duties.  Called from derive.py; the facts below name their public sources (see NOTES)."""
import re

# Source tag -> (agreement name, report label, in force since, source), Traditional.
# The tag's partner (country1 name or group name) is the key of agreerate / agreetext.
FTA_SITE = '商務部中國自由貿易區服務網 (fta.mofcom.gov.cn)'
AGREEMENTS = {
    '亚太': ('亞太貿易協定', '亞太貿易協定稅率', '2002-01-01 (中國加入); 蒙古 2021-01-01', FTA_SITE),
    '东盟': ('中國—東盟自由貿易區', '中國—東盟自貿協定稅率', '2005-07-20 (貨物貿易協議)', FTA_SITE),
    '智利': ('中國—智利自由貿易協定', '中國—智利自貿協定稅率', '2006-10-01', FTA_SITE),
    '巴基斯坦': ('中國—巴基斯坦自由貿易協定', '中國—巴基斯坦自貿協定稅率', '2007-07-01', FTA_SITE),
    '新西兰': ('中國—新西蘭自由貿易協定', '中國—新西蘭自貿協定稅率', '2008-10-01', FTA_SITE),
    '新加坡': ('中國—新加坡自由貿易協定', '中國—新加坡自貿協定稅率', '2009-01-01', FTA_SITE),
    '秘鲁': ('中國—秘魯自由貿易協定', '中國—秘魯自貿協定稅率', '2010-03-01', FTA_SITE),
    '台湾': ('海峽兩岸經濟合作框架協議 (ECFA)', 'ECFA稅率', '2010-09-12', FTA_SITE),
    '哥斯达黎加': ('中國—哥斯達黎加自由貿易協定', '中國—哥斯達黎加自貿協定稅率', '2011-08-01', FTA_SITE),
    '冰岛': ('中國—冰島自由貿易協定', '中國—冰島自貿協定稅率', '2014-07-01', FTA_SITE),
    '瑞士': ('中國—瑞士自由貿易協定', '中國—瑞士自貿協定稅率', '2014-07-01', FTA_SITE),
    '韩国': ('中國—韓國自由貿易協定', '中國—韓國自貿協定稅率', '2015-12-20', FTA_SITE),
    '澳大利亚': ('中國—澳大利亞自由貿易協定', '中國—澳大利亞自貿協定稅率', '2015-12-20', FTA_SITE),
    '格鲁吉亚': ('中國—格魯吉亞自由貿易協定', '中國—格魯吉亞自貿協定稅率', '2018-01-01', FTA_SITE),
    '毛里求斯': ('中國—毛里求斯自由貿易協定', '中國—毛里求斯自貿協定稅率', '2021-01-01', FTA_SITE),
    '柬埔寨': ('中國—柬埔寨自由貿易協定', '中國—柬埔寨自貿協定稅率', '2022-01-01', FTA_SITE),
    '尼加拉瓜': ('中國—尼加拉瓜自由貿易協定', '中國—尼加拉瓜自貿協定稅率', '2024-01-01', FTA_SITE),
    '厄瓜多尔': ('中國—厄瓜多爾自由貿易協定', '中國—厄瓜多爾自貿協定稅率', '2024-05-01', FTA_SITE),
    '塞尔维亚': ('中國—塞爾維亞自由貿易協定', '中國—塞爾維亞自貿協定稅率', '2024-07-01', FTA_SITE),
    '马尔代夫': ('中國—馬爾代夫自由貿易協定', '中國—馬爾代夫自貿協定稅率', '2025-01-01', FTA_SITE),
    '洪都拉斯': ('中國—洪都拉斯協定稅率 (來源稅則所列)', '中國—洪都拉斯協定稅率', '未能核實',
                 '來源稅則 (一個稅號有稅率)'),
    '香港': ('內地與香港關於建立更緊密經貿關係的安排 (CEPA)', '內地與香港CEPA稅率', '2004-01-01', FTA_SITE),
    '澳门': ('內地與澳門關於建立更緊密經貿關係的安排 (CEPA)', '內地與澳門CEPA稅率', '2004-01-01', FTA_SITE),
}
# Groups whose one rate serves every member (Simplified country names, as the country list has them).
GROUP_MEMBERS = {
    '东盟': ['文莱', '柬埔寨', '印度尼西亚', '老挝', '马来西亚', '缅甸', '菲律宾', '新加坡', '泰国', '越南'],
    '亚太': ['孟加拉国', '印度', '韩国', '老挝', '斯里兰卡', '蒙古'],
}
# The 2004 tables that already carry a tag's rate: a family of those consulted covers it.
FAMILY_TABLES = {
    '亚太': 'bankonTax mjlTax', '巴基斯坦': 'zhongba', '香港': 'CEpatax', '澳门': 'CEPAAM',
    '东盟': 'dmOTHER Thainland',
}

# Special preference for the least developed countries: zero on every line, within quota on
# tariff-quota lines (State Council Tariff Commission, 关于给予最不发达国家100%税目产品零关税
# 待遇的公告, 2024-09, in force 2024-12-01).  The countries with diplomatic relations with China
# on the UN list of least developed countries at that date.
LDC_PARTNER = '最不發達國家'
LDC = ('最不發達國家特惠稅率', '最不發達國家100%稅目零關稅特惠待遇', '2024-12-01',
       '國務院關稅稅則委員會《關於給予最不發達國家100%稅目產品零關稅待遇的公告》(2024年9月公布, '
       '2024年12月1日起實施); 聯合國發展政策委員會最不發達國家名單')
LDC_COUNTRIES = [
    '安哥拉', '贝宁', '布基纳法索', '布隆迪', '中非', '乍得', '科摩罗', '刚果(金)', '吉布提', '厄立特里亚',
    '埃塞俄比亚', '冈比亚', '几内亚', '几内亚比绍', '莱索托', '利比里亚', '马达加斯加', '马拉维', '马里',
    '毛里塔尼亚', '莫桑比克', '尼日尔', '卢旺达', '圣多美和普林西比', '塞内加尔', '塞拉利昂', '索马里',
    '南苏丹共和国', '苏丹', '坦桑尼亚', '多哥', '乌干达', '赞比亚',
    '阿富汗', '孟加拉国', '柬埔寨', '老挝', '缅甸', '尼泊尔联邦民主共和国', '东帝汶', '也门',
    '基里巴斯', '所罗门群岛',
]
# Members whose place on the UN list has ended or was due to end: whether China keeps the
# preference for them is not settled by the record we have, so the report asks for a check.
LDC_LEAVING = {
    '圣多美和普林西比': '聯合國最不發達國家名單畢業日2024-12-13',
    '孟加拉国': '聯合國最不發達國家名單畢業日2026-11-24',
    '老挝': '聯合國最不發達國家名單畢業日2026-11-24',
    '尼泊尔联邦民主共和国': '聯合國最不發達國家名單畢業日2026-11-24',
}
CHECK = '請核對稅則委員會最新公告'

# Japan: China's RCEP schedule is not in the source.
RCEP_PARTNER = 'RCEP'
RCEP = ('區域全面經濟夥伴關係協定 (RCEP)', 'RCEP協定稅率', '2022-01-01 (日本)', FTA_SITE)
RCEP_ONLY = ['日本']

# Yuan per US dollar for thresholds in dollars: the central parity of the People's Bank of
# China on 11 December 2024 (China Foreign Exchange Trade System, as reported by MNI).
USD_RATE = 7.1843
USD_SOURCE = ('USD', USD_RATE, '2024-12-11',
              '中國人民銀行授權中國外匯交易中心公布的人民幣匯率中間價 (2024年12月11日, MNI報道)')

# Origin-specific additional duties.  codes: '*' every line, '' a list that is not bundled
# (the report asks for a check while the measure runs); end: last day known in force ('' none
# known); after: what holds after end ('stop' confirmed ended, 'check' not settled).
EXTRA_DUTIES = [
    ['美國', '對原產於美國的部分進口商品加徵關稅 (煤炭、液化天然氣15%; 原油、農業機械、大排量汽車、皮卡10%)',
     '稅委會公告2025年第2號', '', None, '2025-02-10', '2025-11-10', 'stop',
     '稅委會公告2025年第2號; 停止實施: 稅委會公告2025年第10號 (2025-11-05)'],
    ['美國', '對原產於美國的部分進口農產品加徵關稅 (雞肉、小麥、玉米、棉花15%; 高粱、大豆、豬肉、牛肉、'
     '水產品、水果、蔬菜、乳製品10%)',
     '國務院關稅稅則委員會2025年3月4日公告', '', None, '2025-03-10', '', 'check',
     '國務院關稅稅則委員會2025年3月4日公告 (附件1、附件2)'],
    ['美國', '對原產於美國的進口商品加徵10%關稅 (24%暫停實施一年)', '稅委會公告2025年第10號', '*', 10.0,
     '2025-11-10', '2026-11-10', 'check',
     '稅委會公告2025年第10號 (2025-11-05, 2025年11月10日13時01分起, 24%暫停實施一年)'],
]

SPECIFIC_RE = re.compile(r'(\d+(?:\.\d+)?)元/(\S+)')
COMPOUND_RE = re.compile(r'计税价格≤(\d+(?:\.\d+)?)美元/(\S+?)[：，](\d+(?:\.\d+)?)%；'
                         r'计税价格[>＞]\1美元/\S+?：(\d+(?:\.\d+)?)%\+(\d+(?:\.\d+)?)元(?:/\S+)?')
QUOTA_RE = re.compile(r'关税配额税率：(\d+(?:\.\d+)?)')


def out_of_quota(lines):
    """Codes of tariff-quota lines for goods outside the quota, which the special preference does
    not reach: a line without the quota certificate (letter t) under a heading whose in-quota line
    has it.  The remark says 配额外 on most of them, but the source cuts some remarks short (sugar)."""
    quota = {ln.code[:8] for ln in lines if 't' in ln.control}
    return {ln.code for ln in lines if ln.code[:8] in quota and 't' not in ln.control}


def duty_cell(text):
    """An agreement cell in words -> (kind, rate, amount, unit, price, overrate, overamount)."""
    m = COMPOUND_RE.fullmatch(text)
    if m:
        return ('compound', float(m.group(3)), None, m.group(2), float(m.group(1)),
                float(m.group(4)), float(m.group(5)))
    m = SPECIFIC_RE.fullmatch(text)
    if m:
        return ('specific', None, float(m.group(1)), m.group(2), None, None, None)
    m = QUOTA_RE.fullmatch(text)
    if m:
        return ('quota', float(m.group(1)), None, None, None, None, None)
    raise ValueError('agreement cell not understood: %r' % text)


def tables(lines, tr, country, partner_of, parse_cells, fmt):
    """Rows of agreement, agreemember, agreeduty, refrate and extraduty.  country maps a
    Simplified country name to its country1 name (raising for an unknown one); partner_of a
    source tag to its agreerate partner; parse_cells a line's agreement cell to (tag, rate, words)."""
    agreement, member = [], []
    for tag, (name, label, since, source) in AGREEMENTS.items():
        partner = partner_of(tag)
        agreement.append([partner, name, label, since, source, FAMILY_TABLES.get(tag, ''), 'agreerate'])
        for c in GROUP_MEMBERS.get(tag, [None]):
            member.append([partner, country(c) if c else partner, None])
    agreement.append([LDC_PARTNER, LDC[1], LDC[0], LDC[2], LDC[3], 'tehui', 'tehui'])
    for c in LDC_COUNTRIES:
        leaving = LDC_LEAVING.get(c)
        member.append([LDC_PARTNER, country(c), '%s%s，%s' % (country(c), leaving, CHECK) if leaving else None])
    agreement.append([RCEP_PARTNER, RCEP[0], RCEP[1], RCEP[2], RCEP[3], '', ''])
    member += [[RCEP_PARTNER, country(c), None] for c in RCEP_ONLY]

    duty = []
    for ln in lines:
        for tag, rate, words in parse_cells(ln.agree):
            if rate is None:
                k = duty_cell(words)
                duty.append([ln.code, partner_of(tag), k[0]] + [fmt(x) if isinstance(x, float) else x
                                                               for x in k[1:]])
    extra = [[o, n, a, c, fmt(r), s, e, af, src]
             for o, n, a, c, r, s, e, af, src in EXTRA_DUTIES]
    return {
        'agreement': (['partner', 'name', 'label', 'infrce', 'source', 'family', 'rates'], agreement),
        'agreemember': (['partner', 'country', 'note'], member),
        'agreeduty': (['code', 'partner', 'kind', 'rate', 'amount', 'unit', 'price', 'overrate', 'overamount'],
                      duty),
        'refrate': (['currency', 'rate', 'date', 'source'], [[USD_SOURCE[0], fmt(USD_SOURCE[1]), USD_SOURCE[2],
                                                              USD_SOURCE[3]]]),
        'extraduty': (['origin', 'name', 'announcement', 'codes', 'rate', 'start', 'end', 'after', 'source'], extra),
    }


def notes_blocks(rows):
    """NOTES.md tables of the agreements, their members and the additional duties."""
    def md(header, body):
        out = ['| ' + ' | '.join(header) + ' |', '|' + '---|' * len(header)]
        return '\n'.join(out + ['| ' + ' | '.join(x or '' for x in r) + ' |' for r in body])
    members = {}
    for p, c, _ in rows['agreemember'][1]:
        members.setdefault(p, []).append(c)
    ag = [[r[2], r[1], '、'.join(members.get(r[0], [])), r[3], r[4]] for r in rows['agreement'][1]]
    ex = [[r[0], r[1], r[2], {'*': 'every line', '': 'list not bundled'}.get(r[3], r[3]), r[4] or '',
           r[5], r[6] or '(none known)', r[7], r[8]] for r in rows['extraduty'][1]]
    return {
        'AGREEMENT_TABLE': md(['report label', 'agreement', 'partners', 'in force', 'source'], ag),
        'EXTRA_DUTIES': md(['origin', 'measure', 'announcement', 'lines', 'rate %', 'start', 'end',
                            'after end', 'source'], ex),
        'USD_RATE': '%s yuan per US dollar (%s; %s)' % (USD_SOURCE[1], USD_SOURCE[2], USD_SOURCE[3]),
    }
