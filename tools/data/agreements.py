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
    '洪都拉斯': ('中國—洪都拉斯自由貿易協定早期收穫安排', '中國—洪都拉斯協定稅率', '2024-09-01',
                 '稅委會公告2024年第7號 (2024-08-29, 2024年9月1日起, 一個稅號)'),
    '香港': ('內地與香港關於建立更緊密經貿關係的安排 (CEPA)', '內地與香港CEPA稅率', '2004-01-01', FTA_SITE),
    '澳门': ('內地與澳門關於建立更緊密經貿關係的安排 (CEPA)', '內地與澳門CEPA稅率', '2004-01-01', FTA_SITE),
}
# Groups whose one rate serves every member (Simplified country names, as the country list has them).
GROUP_MEMBERS = {
    '东盟': ['文莱', '柬埔寨', '印度尼西亚', '老挝', '马来西亚', '缅甸', '菲律宾', '新加坡', '泰国', '越南'],
    '亚太': ['孟加拉国', '印度', '韩国', '老挝', '斯里兰卡', '蒙古'],
}
# Members that joined a group after it started (Mongolia acceded to the Asia-Pacific Trade Agreement).
GROUP_JOINED = {('亚太', '蒙古'): '2021-01-01'}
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
# Members whose place on the UN list ended or ends on a graduation date (UN General Assembly
# resolutions; Sao Tome and Principe 2024-12-13; Bangladesh, Laos and Nepal 2026-11-24 after a
# five-year preparatory period, Bangladesh's extension to 2029-11-24 recommended by the CDP in
# June 2026 but not settled).  Whether China ends the preference on that day is not settled by the
# record either, so from the date the preference is not computed and the report asks for a check.
LDC_LEAVING = {
    '圣多美和普林西比': '2024-12-13',
    '孟加拉国': '2026-11-24',
    '老挝': '2026-11-24',
    '尼泊尔联邦民主共和国': '2026-11-24',
}
LDC_DEFERRAL = {'孟加拉国': '，延至2029-11-24的建議未定'}

# Zero tariffs for the 20 African countries with diplomatic relations with China that are not
# least developed (all 54 African states but Eswatini, less the 33 African least developed
# countries above), 1 May 2026 to 30 April 2028, subject to the measure's rules of origin.  The
# least developed ones keep the preference above.  The rates are those of the special preference
# (zero within quota); out-of-quota lines get no zero rate.
AFRICA_PARTNER = '非洲'
AFRICA = ('非洲國家零關稅待遇稅率', '對非洲非最不發達建交國實施零關稅待遇', '2026-05-01至2028-04-30',
          '對20個非最不發達非洲建交國實施零關稅待遇的公告 (2026年5月1日至2028年4月30日, 須符合原產地規則; '
          '中非經貿合作網刊載的英文本); 53個非洲建交國零關稅: 2026-02-14宣布')
AFRICA_START, AFRICA_END = '2026-05-01', '2028-05-01'
AFRICA_COUNTRIES = [
    '阿尔及利亚', '博茨瓦纳', '佛得角', '喀麦隆', '刚果(布)', '科特迪瓦', '埃及', '赤道几内亚', '加蓬', '加纳',
    '肯尼亚', '利比亚', '毛里求斯', '摩洛哥', '纳米比亚', '尼日利亚', '塞舌尔', '南非', '突尼斯', '津巴布韦',
]
CHECK = '請核對稅則委員會最新公告'

# Japan: China's RCEP schedule is not in the source.
RCEP_PARTNER = 'RCEP'
RCEP = ('區域全面經濟夥伴關係協定 (RCEP)', 'RCEP協定稅率', '2022-01-01 (日本)', FTA_SITE)
RCEP_ONLY = ['日本']

# Yuan per US dollar at which the data stores the 2004 compound thresholds (yuan in the tariff)
# as dollars: a fixed factor, so the engine gets the yuan threshold back exactly.  The central
# parity of 11 December 2024 (China Foreign Exchange Trade System, as reported by MNI).
USD_RATE = 7.1843
USD_SOURCE = ('USD', USD_RATE, '2024-12-11',
              '中國人民銀行授權中國外匯交易中心公布的人民幣匯率中間價 (2024年12月11日, MNI報道)')

# The monthly dollar rate customs converts at: the central parity published on the third Wednesday
# of the previous month (the next trading day when that is none), 《中華人民共和國海關進出口貨物
# 征稅管理辦法》 article 13.  Only months whose fixing we could confirm: month, rate, day published.
USD_MONTHS = [
    ['2025-02', 7.1883, '2025-01-15', '人民幣匯率中間價 2025年1月15日 (MNI報道)'],
    ['2026-01', 7.0573, '2025-12-17', '人民幣匯率中間價 2025年12月17日 (ForexLive報道)'],
]

# Origin-specific additional duties, one row per item and period.  measure: the rows that are one
# measure (never overlapping themselves); codes: '*' every line, else the code beginnings the
# announcement names unambiguously (computed); within: beginnings that bound the goods named only
# in words (the annex is not bundled: those lines get a check, nothing is computed); start/end: the
# first moment in force and the first moment no longer in force ('YYYY-MM-DD' or with ' HH:MM';
# end '' none known); after: what holds from end ('stop' confirmed ended, 'check' not settled).
US_FEB = '稅委會公告2025年第1號'
US_FEB_SRC = ('稅委會公告2025年第1號 (2025-02-04, 2025年2月10日起, 附件1、附件2); 未見停止實施的公告')
US_MAR = '稅委會公告2025年第2號'
US_MAR_SRC = ('稅委會公告2025年第2號 (2025-03-04, 2025年3月10日起, 附件1、附件2); 停止實施: 稅委會公告2025年第10號 '
              '(2025-11-05, 2025年11月10日13時01分起)')
US_REC = '美國對等'
CA_MAR = '稅委會公告2025年第3號'
CA_MAR_SRC = '稅委會公告2025年第3號 (2025-03-08, 2025年3月20日起, 附件1、附件2)'
CA_SUSPEND_SRC = ('國務院關稅稅則委員會公告 (2026-02-27): 2026年3月1日至12月31日不加徵對油渣餅、豌豆的100%關稅及'
                  '對龍蝦、蟹的25%關稅')
EXTRA_DUTIES = [
    # origin, measure, name, announcement, codes, within, rate, start, end, after, source
    ['美國', 'US-2025-02', '對原產於美國的液化天然氣加徵15%關稅', US_FEB, '271111', '', 15.0,
     '2025-02-10', '', 'check', US_FEB_SRC],
    ['美國', 'US-2025-02', '對原產於美國的煤炭加徵15%關稅', US_FEB, '', '2701 2702', 15.0,
     '2025-02-10', '', 'check', US_FEB_SRC],
    ['美國', 'US-2025-02', '對原產於美國的原油加徵10%關稅', US_FEB, '2709', '', 10.0,
     '2025-02-10', '', 'check', US_FEB_SRC],
    ['美國', 'US-2025-02', '對原產於美國的農業機械、大排量汽車、皮卡加徵10%關稅', US_FEB, '',
     '8432 8433 8434 8435 8436 8437 8701 8703 8704', 10.0, '2025-02-10', '', 'check', US_FEB_SRC],
    ['美國', 'US-2025-03-15', '對原產於美國的雞肉、小麥、玉米、棉花加徵15%關稅', US_MAR, '',
     '01 02 05 10 11 16 52', 15.0, '2025-03-10', '2025-11-10 13:01', 'stop', US_MAR_SRC],
    ['美國', 'US-2025-03-10', '對原產於美國的高粱、大豆、豬肉、牛肉、水產品、水果、蔬菜、乳製品加徵10%關稅', US_MAR, '',
     '01 02 03 04 05 07 08 10 12 16 20', 10.0, '2025-03-10', '2025-11-10 13:01', 'stop', US_MAR_SRC],
    ['美國', US_REC, '對原產於美國的進口商品加徵84%關稅', '稅委會公告2025年第4號、第5號', '*', '', 84.0,
     '2025-04-10 12:01', '2025-04-12', 'stop',
     '稅委會公告2025年第4號 (2025-04-04, 34%, 2025年4月10日12時01分起); 稅委會公告2025年第5號 (2025-04-09, '
     '同一時刻起提高至84%)'],
    ['美國', US_REC, '對原產於美國的進口商品加徵125%關稅', '稅委會公告2025年第6號', '*', '', 125.0,
     '2025-04-12', '2025-05-14 12:01', 'stop', '稅委會公告2025年第6號 (2025-04-11, 2025年4月12日起)'],
    ['美國', US_REC, '對原產於美國的進口商品加徵10%關稅 (24%暫停實施90天)',
     '國務院關稅稅則委員會2025年5月公告', '*', '', 10.0, '2025-05-14 12:01', '2025-08-12 12:01', 'stop',
     '國務院關稅稅則委員會關於調整對原產於美國的進口商品加徵關稅措施的公告 (2025年5月14日12時01分起: 稅委會公告2025年'
     '第4號的34%調整為10%, 24%暫停90天; 停止第5號、第6號)'],
    ['美國', US_REC, '對原產於美國的進口商品加徵10%關稅 (24%繼續暫停90天)',
     '國務院關稅稅則委員會2025年8月公告', '*', '', 10.0, '2025-08-12 12:01', '2025-11-10 13:01', 'stop',
     '國務院關稅稅則委員會公告 (2025-08-12, 2025年8月12日12時01分起, 24%繼續暫停90天)'],
    ['美國', US_REC, '對原產於美國的進口商品加徵10%關稅 (24%暫停實施一年)', '稅委會公告2025年第10號', '*', '',
     10.0, '2025-11-10 13:01', '2026-11-10 13:01', 'check',
     '稅委會公告2025年第10號 (2025-11-05, 2025年11月10日13時01分起, 24%暫停實施一年)'],
    ['加拿大', 'CA-2025-03', '對原產於加拿大的菜子油加徵100%關稅', CA_MAR, '', '1514', 100.0,
     '2025-03-20', '', 'check', CA_MAR_SRC],
    ['加拿大', 'CA-2025-03', '對原產於加拿大的油渣餅加徵100%關稅', CA_MAR, '', '2304 2305 2306', 100.0,
     '2025-03-20', '', 'check', CA_MAR_SRC],
    ['加拿大', 'CA-2025-03', '對原產於加拿大的豌豆加徵100%關稅', CA_MAR, '', '0708 0710 0711 0712 0713 2004 2005',
     100.0, '2025-03-20', '', 'check', CA_MAR_SRC],
    ['加拿大', 'CA-2025-03', '對原產於加拿大的水產品、豬肉加徵25%關稅', CA_MAR, '',
     '0203 0206 0209 0210 03 1601 1602 1603 1604 1605', 25.0, '2025-03-20', '', 'check', CA_MAR_SRC],
    ['加拿大', 'CA-2026-03', '2026年3月1日至12月31日不加徵對油渣餅、豌豆的100%關稅及對龍蝦、蟹的25%關稅',
     '國務院關稅稅則委員會2026年2月27日公告', '',
     '2304 2305 2306 0708 0710 0711 0712 0713 2004 2005 030611 030612 030614 030631 030632 030633 030691 '
     '030692 030693 160510 160530', None, '2026-03-01', '2027-01-01', 'stop', CA_SUSPEND_SRC],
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
    """Rows of agreement, agreemember, agreeduty, refrate, usdmonth and extraduty.  country maps a
    Simplified country name to its country1 name (raising for an unknown one); partner_of a
    source tag to its agreerate partner; parse_cells a line's agreement cell to (tag, rate, words)."""
    agreement, member = [], []
    for tag, (name, label, since, source) in AGREEMENTS.items():
        partner = partner_of(tag)
        agreement.append([partner, name, label, since, source, FAMILY_TABLES.get(tag, ''), 'agreerate'])
        # Before its entry into force a bilateral agreement gives nothing; a group member from its accession.
        start = since if re.fullmatch(r'\d{4}-\d{2}-\d{2}', since) else None
        for c in GROUP_MEMBERS.get(tag, [None]):
            member.append([partner, country(c) if c else partner, None, GROUP_JOINED.get((tag, c), start)])
    agreement.append([LDC_PARTNER, LDC[1], LDC[0], LDC[2], LDC[3], 'tehui', 'tehui'])
    for c in LDC_COUNTRIES:
        leaving = LDC_LEAVING.get(c)
        note = ('%s聯合國最不發達國家名單畢業日%s%s，%s' % (country(c), leaving, LDC_DEFERRAL.get(c, ''), CHECK)
                if leaving else None)
        member.append([LDC_PARTNER, country(c), note, None, leaving, 'check' if leaving else None])
    agreement.append([AFRICA_PARTNER, AFRICA[1], AFRICA[0], AFRICA[2], AFRICA[3], '', 'tehui'])
    member += [[AFRICA_PARTNER, country(c), None, AFRICA_START, AFRICA_END, 'check'] for c in AFRICA_COUNTRIES]
    agreement.append([RCEP_PARTNER, RCEP[0], RCEP[1], RCEP[2], RCEP[3], '', ''])
    member += [[RCEP_PARTNER, country(c), None] for c in RCEP_ONLY]
    member = [m + [None] * (6 - len(m)) for m in member]

    duty = []
    for ln in lines:
        for tag, rate, words in parse_cells(ln.agree):
            if rate is None:
                k = duty_cell(words)
                duty.append([ln.code, partner_of(tag), k[0]] + [fmt(x) if isinstance(x, float) else x
                                                               for x in k[1:]])
    extra = [[o, m, n, a, c, w, fmt(r) if r is not None else None, s, e, af, src]
             for o, m, n, a, c, w, r, s, e, af, src in EXTRA_DUTIES]
    return {
        'agreement': (['partner', 'name', 'label', 'infrce', 'source', 'family', 'rates'], agreement),
        'agreemember': (['partner', 'country', 'note', 'start', 'end', 'after'], member),
        'agreeduty': (['code', 'partner', 'kind', 'rate', 'amount', 'unit', 'price', 'overrate', 'overamount'],
                      duty),
        'refrate': (['currency', 'rate', 'date', 'source'], [[USD_SOURCE[0], fmt(USD_SOURCE[1]), USD_SOURCE[2],
                                                              USD_SOURCE[3]]]),
        'usdmonth': (['month', 'rate', 'date', 'source'], [[m, fmt(r), d, src] for m, r, d, src in USD_MONTHS]),
        'extraduty': (['origin', 'measure', 'name', 'announcement', 'codes', 'within', 'rate', 'start', 'end',
                       'after', 'source'], extra),
    }


def notes_blocks(rows):
    """NOTES.md tables of the agreements, their members and the additional duties."""
    def md(header, body):
        out = ['| ' + ' | '.join(header) + ' |', '|' + '---|' * len(header)]
        return '\n'.join(out + ['| ' + ' | '.join(x or '' for x in r) + ' |' for r in body])
    members = {}
    for p, c, _, start, end, _ in rows['agreemember'][1]:
        dated = ' (%s)' % '–'.join([start or '', end or '']) if start or end else ''
        members.setdefault(p, []).append(c + dated)
    ag = [[r[2], r[1], '、'.join(members.get(r[0], [])), r[3], r[4]] for r in rows['agreement'][1]]
    ex = [[r[0], r[2], r[3], r[4] or '', r[5] or '', r[6] or '', r[7], r[8] or '(none known)', r[9], r[10]]
          for r in rows['extraduty'][1]]
    usd = [[m, r, d, src] for m, r, d, src in rows['usdmonth'][1]]
    return {
        'AGREEMENT_TABLE': md(['report label', 'agreement', 'partners', 'in force', 'source'], ag),
        'EXTRA_DUTIES': md(['origin', 'measure', 'announcement', 'lines computed', 'lines to check', 'rate %',
                            'start', 'end', 'after end', 'source'], ex),
        'USD_MONTHS': md(['month', 'yuan per dollar', 'published', 'source'], usd),
        'USD_RATE': '%s yuan per US dollar (%s; %s)' % (USD_SOURCE[1], USD_SOURCE[2], USD_SOURCE[3]),
    }
