#!/usr/bin/python3
"""Cases of the commodity sheet's tables as tools/data/derive.py makes them."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tools', 'data'))
import check_data  # noqa: E402
import derive  # noqa: E402


class Identity(dict):
    """Stands in for the conversion: every text is its own Traditional form."""
    def __missing__(self, key):
        return key


def line(code, decl='', agree='', unit2='', exptemp='', rebate='', remark=''):
    ln = derive.Line()
    ln.code, ln.decl, ln.agree, ln.unit2 = code, decl, agree, unit2
    ln.exptemp, ln.rebate, ln.remark = exptemp, rebate, remark
    return ln


COUNTRIES = {'智利', '韩国', '香港', '台澎金马关税区', '新加坡'}


def tables(*lines):
    notes = derive.Notes()
    return derive.sheet_tables(list(lines), Identity(), COUNTRIES, notes), notes


class ElementsTest(unittest.TestCase):
    def test_items_in_order_and_a_line_without_elements(self):
        (el, _, _, _), notes = tables(
            line('0101210010', decl='1:品牌类型;2:出口享惠情况;3:用途（食用、种用）'),
            line('9801001000', decl='无'))
        self.assertEqual(el, [['0101210010', '1', '品牌类型'], ['0101210010', '2', '出口享惠情况'],
                              ['0101210010', '3', '用途（食用、种用）']])
        self.assertEqual(notes.no_elements, [('9801001000', '无')])

    def test_numbering_with_a_gap_or_an_empty_item_is_refused(self):
        for text in ('1:品牌类型;3:用途', '2:品牌类型', '1:品牌类型;2:', '品牌类型'):
            with self.assertRaises(ValueError, msg=text):
                derive.declaration_elements(text)


class AgreementTest(unittest.TestCase):
    AGREE = ('<亚太></亚太><智利>0</智利><韩国>0元/千克</韩国><香港>5.5</香港>'
             '<台湾></台湾><东盟> 2 </东盟><新加坡>关税配额税率：0</新加坡>')

    def test_empty_cell_versus_zero_and_cells_in_words(self):
        (_, rates, words, _), notes = tables(line('0207120000', agree=self.AGREE))
        # 亚太 and 台湾 are empty: no row; 智利 0 is a rate; blanks around a number go.
        self.assertEqual(rates, [['0207120000', '智利', '0'], ['0207120000', '中國香港', '5.5'],
                                 ['0207120000', '东盟', '2']])
        # Words stay out of the rates, kept as text and noted.
        self.assertEqual(words, [['0207120000', '韩国', '0元/千克'], ['0207120000', '新加坡', '关税配额税率：0']])
        self.assertEqual(notes.worded, [('0207120000', '韩国', '0元/千克'), ('0207120000', '新加坡', '关税配额税率：0')])

    def test_group_partners_and_unknown_partner(self):
        self.assertEqual(derive.partner_name('亚太'), '亚太贸易协定')
        self.assertEqual(derive.partner_name('台湾'), '台澎金马关税区')
        with self.assertRaises(ValueError):
            tables(line('0101210010', agree='<火星>1</火星>'))

    def test_number_forms_that_are_not_plain_stay_words(self):
        cells = derive.agreement_cells('<智利>1e2</智利><韩国>-1</韩国><香港>nan</香港><澳门>.5</澳门>')
        self.assertEqual([r for _, r, _ in cells], [None, None, None, None])


class LineInfoTest(unittest.TestCase):
    def test_second_unit_export_temporary_rebate_and_remark(self):
        (_, _, _, info), _ = tables(
            line('2204210000', unit2='千克', exptemp='15%', rebate='9%,13%', remark='小包装'),
            line('0201300090'))
        self.assertEqual(info, [['2204210000', '千克', '15', '9%,13%', '小包装'],
                                ['0201300090', None, None, None, None]])

    def test_remark_quotes(self):
        self.assertEqual(derive.clean_remark('所含纤维≤10%"'), '所含纤维≤10%')
        self.assertEqual(derive.clean_remark('"包括"哥白林"及"'), '包括"哥白林"及')
        self.assertEqual(derive.clean_remark('包括"哥白林"'), '包括"哥白林"')


class SheetInvariantTest(unittest.TestCase):
    def run_check(self, **rows):
        t = {name: check_data.Table(check_data.TABLES[name].split(','), rows.get(name, []))
             for name in ('elements', 'agreerate', 'agreetext', 'lineinfo', 'country1')}

        class Ck:
            def __init__(self):
                self.failed = []

            def check(self, name, problems):
                if list(problems):
                    self.failed.append(name)
        ck = Ck()
        check_data.check_sheet_tables(ck, t, ['0101210010'])
        return ck.failed

    def info(self):
        return [{'code': '0101210010', 'unit_2': None, 'outtemp': None, 'rebate': None, 'remark': None}]

    def test_a_gap_in_the_items_and_an_unknown_partner_fail(self):
        self.assertEqual(self.run_check(lineinfo=self.info()), [])
        gap = [{'code': '0101210010', 'item': '1', 'element': '品牌類型'},
               {'code': '0101210010', 'item': '3', 'element': '用途'}]
        self.assertEqual(len(self.run_check(lineinfo=self.info(), elements=gap)), 1)
        partner = [{'code': '0101210010', 'partner': '火星', 'rate': '0'}]
        self.assertEqual(len(self.run_check(lineinfo=self.info(), agreerate=partner)), 1)
        words = [{'code': '0101210010', 'partner': '東盟', 'txt': '5'}]
        self.assertEqual(len(self.run_check(lineinfo=self.info(), agreetext=words)), 1)



def rates(code, mfn, gen, temp=''):
    ln = derive.Line()
    ln.code, ln.mfn, ln.gen, ln.temp = code, mfn, gen, temp
    return ln


def zy_row(code, low, high, unit='千克'):
    return {'codehs': code[:8], 'code_s': code[8:], 'low_rate': low, 'HIGH_RATE': high, 'unit_1': unit}


def problems_of(check, tables):
    """Every problem one check of check_data finds in the tables."""
    found = []

    class Ck:
        def check(self, name, problems):
            found.extend(problems)
    check(Ck(), tables)
    return found


class DutyUnitTest(unittest.TestCase):
    """The unit of a line's specific amounts: one for all its texts, a legal unit of the line."""
    def test_one_unit_from_every_text_or_the_derivation_stops(self):
        self.assertEqual(derive.duty_unit(rates('3702410000', '7.1元/平方米', '202元/平方米')), '平方米')
        compound = '完税价不高于9元/千克：10%，完税价高于9元/千克：0%+0.9元/千克。'
        self.assertEqual(derive.duty_unit(rates('4001100000', '20%', '40%', compound)), '千克')
        self.assertIsNone(derive.duty_unit(rates('0101210010', '0%', '0%')))
        with self.assertRaises(ValueError):
            derive.duty_unit(rates('3702410000', '7.1元/平方米', '202元/千克'))
        with self.assertRaises(ValueError):
            derive.duty_unit(rates('3702422900', '1元/平方米', '110元/平方米', '0.8元/千克'))

    def problems(self, numbertax=(), doubletax=()):
        t = {'zy': check_data.Table([], [zy_row('3702410000', '0', '0'), zy_row('0207141100', '0', '0')]),
             'lineinfo': check_data.Table([], [{'code': '3702410000', 'unit_2': '平方米'},
                                               {'code': '0207141100', 'unit_2': None}]),
             'numbertax': check_data.Table([], list(numbertax)),
             'doubletax': check_data.Table([], list(doubletax))}
        return problems_of(check_data.check_duty_units, t)

    def test_a_unit_that_is_no_legal_unit_of_the_line_fails(self):
        def nt(code, unit):
            return {'codehs': code, 'lowtax': '1', 'hightax': '2', 'unit': unit}
        self.assertEqual(self.problems([nt('3702410000', '平方米'), nt('0207141100', '千克')],
                                       [dict(nt('3702410000', '千克'), price='1')]), [])
        for bad in ([nt('0207141100', '平方米')], [nt('3702410000', '升')], [nt('3702410000', None)]):
            self.assertEqual(len(self.problems(bad)), 1, bad)
        self.assertEqual(len(self.problems(doubletax=[dict(nt('0207141100', '平方米'), price='1')])), 1)


class LostRateTest(unittest.TestCase):
    """lostrate holds exactly the lines whose general rate is below the MFN rate."""
    def problems(self, lost, zy, numbertax=(), doubletax=()):
        t = {'zy': check_data.Table([], zy),
             'numbertax': check_data.Table([], list(numbertax)),
             'doubletax': check_data.Table([], list(doubletax)),
             'lostrate': check_data.Table([], [{'code': c, 'kind': 'general', 'note': '資料來源缺普通稅率'}
                                               for c in lost])}
        return problems_of(check_data.check_lostrate, t)

    def test_lines_found_by_the_rule_not_by_a_list(self):
        zy = [zy_row('0207120000', '20', '0'), zy_row('0101210010', '0', '0'), zy_row('0201100000', '20', '70'),
              zy_row('0207141100', '0', '0'), zy_row('3702432100', '10', '0')]
        specific = [{'codehs': '0207141100', 'lowtax': '0.6', 'hightax': '0.2'}]
        compound = [{'codehs': '3702432100'}]
        self.assertEqual(self.problems(['0207120000', '0207141100'], zy, specific, compound), [])
        # A lost line left out, a line listed that keeps its rate, a compound line (no one figure).
        self.assertEqual(len(self.problems(['0207141100'], zy, specific, compound)), 1)
        self.assertEqual(len(self.problems(['0101210010', '0207120000', '0207141100'], zy, specific, compound)), 1)
        self.assertEqual(len(self.problems(['0207120000'], zy, specific, compound)), 1)
        self.assertEqual(len(self.problems(['0207120000', '0207141100', '3702432100'], zy, specific, compound)), 1)


def member(partner, country, note=None, start=None, end=None, after=None):
    return {'partner': partner, 'country': country, 'note': note, 'start': start, 'end': end, 'after': after}


def extra(**cells):
    row = {'origin': '美國', 'measure': 'm', 'name': 'n', 'announcement': 'a', 'codes': '*', 'within': '',
           'rate': '10', 'start': '2025-11-10', 'end': '', 'after': 'check', 'source': 's'}
    row.update(cells)
    return row


def usd(month, date):
    return {'month': month, 'rate': '7.0573', 'date': date, 'source': 's'}


class AgreementTablesTest(unittest.TestCase):
    """A member or partner that names no country or agreement fails with its line."""
    def problems(self, **rows):
        base = {
            'country1': [{'namech': n, 'high': 'L'} for n in ('智利', '菲律賓', '美國')],
            'agreement': [{'partner': p, 'name': p, 'label': p + '稅率', 'infrce': '2006', 'source': 's',
                           'family': '', 'rates': 'agreerate'} for p in ('智利', '東盟')],
            'agreemember': [member('智利', '智利'), member('東盟', '菲律賓')],
            'refrate': [{'currency': 'USD', 'rate': '7.1843', 'date': '2024-12-11', 'source': 's'}],
        }
        base.update(rows)
        t = {name: check_data.Table(check_data.TABLES[name].split(','), base.get(name, []))
             for name in ('country1', 'agreement', 'agreemember', 'agreerate', 'agreetext', 'agreeduty',
                          'refrate', 'usdmonth', 'extraduty')}
        found = []

        class Ck:
            def check(self, name, problems):
                found.extend(problems)
        check_data.check_agreement_tables(Ck(), t, ['0101210010', '0201000000', '0301000000', '1001000000'])
        return found

    def test_the_special_preference_leaves_out_the_lines_outside_a_quota(self):
        import agreements
        lines = []
        for code, control in (('1701120001', 'ABqt'), ('1701120090', '7AB'), ('1701910000', 'AB'),
                              ('5201000001', 't4xAB'), ('5201000080', '4ABex'), ('5201000090', '4xAB')):
            ln = line(code)
            ln.control = control
            lines.append(ln)
        self.assertEqual(agreements.out_of_quota(lines), {'1701120090', '5201000080', '5201000090'})

    def test_unknown_names_fail_with_their_line(self):
        self.assertEqual(self.problems(), [])
        members = [member('東盟', '菲律宾'), member('智利', '智利')]
        self.assertEqual(self.problems(agreemember=members),
                         ["agreemember line 2: country '菲律宾' is not in country1"])
        rate = [{'code': '0101210010', 'partner': '智利', 'rate': '0'},
                {'code': '0101210010', 'partner': '火星', 'rate': '0'}]
        self.assertEqual(self.problems(agreerate=rate), ["agreerate line 3: partner '火星' matches no agreement"])
        duty = [{'code': '0101210010', 'partner': '智利', 'kind': 'specific', 'rate': None, 'amount': None,
                 'unit': '千克', 'price': None, 'overrate': None, 'overamount': None}]
        self.assertEqual(self.problems(agreeduty=duty), ["agreeduty line 2: amount None"])
        self.assertEqual(self.problems(extraduty=[extra(origin='美国')]),
                         ["extraduty line 2: origin '美国' is not in country1"])

    def test_dates_that_contradict_themselves_fail_with_their_line(self):
        cases = [
            # (table, rows, problems)
            ('extraduty', [extra(start='2025-11-10 13:01', end='2026-11-10 13:01')], []),
            ('extraduty', [extra(start='2026-11-10', end='2025-11-10')],
             ["extraduty line 2: dates '2026-11-10' '2025-11-10'"]),
            ('extraduty', [extra(start='2025-02-30')], ["extraduty line 2: dates '2025-02-30' ''"]),
            ('extraduty', [extra(end='2026-01-01'), extra(start='2025-12-31', rate='20')],
             ['extraduty lines 2 and 3: one measure overlapping itself']),
            ('extraduty', [extra(codes='', within='02 10', end='2026-01-01'),
                           extra(codes='', within='0201', start='2025-12-31')],
             ['extraduty lines 2 and 3: one measure overlapping itself']),
            ('extraduty', [extra(end='2026-01-01'), extra(start='2026-01-01')], []),
            ('extraduty', [extra(codes='', within='03', end='2026-01-01'), extra(codes='', within='02')], []),
            ('extraduty', [extra(codes='0102')], ["extraduty line 2: '0102' names no line of the tariff"]),
            ('agreemember', [member('智利', '智利', start='2026-05-01', end='2026-05-01', after='check')],
             ["agreemember line 2: dates '2026-05-01' '2026-05-01'"]),
            ('agreemember', [member('智利', '智利', end='2026-11-24')], ["agreemember line 2: after None"]),
            ('usdmonth', [usd('2026-01', '2025-12-17')], []),
            ('usdmonth', [usd('2026-01', '2025-12-10')],
             ['usdmonth line 2: 2026-01 published 2025-12-10, not on the month before from its third Wednesday']),
            ('usdmonth', [usd('2026-01', '2025-12-17'), usd('2026-01', '2025-12-17')],
             ['usdmonth line 3: month, rate, date and source']),
        ]
        for table, rows, problems in cases:
            with self.subTest(table=table, rows=rows):
                if table == 'agreemember':
                    rows = rows + [member('東盟', '菲律賓')]
                self.assertEqual(self.problems(**{table: rows}), problems)


if __name__ == '__main__':
    unittest.main()
