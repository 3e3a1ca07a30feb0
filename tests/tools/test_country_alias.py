#!/usr/bin/python3
"""Country aliases: each names one country, whatever the sources claim; the check finds one that does not."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tools', 'data'))
import check_data  # noqa: E402
import country_alias  # noqa: E402

FOLD = {'臺': '台', '國': '国', '剛': '刚'}


def country(cn, iso3='', code='999', en=''):
    return {'name_cn': cn, 'iso3': iso3, 'customs_code': code, 'name_en': en}


def name(iso3, alias, kind='hk', source='zhwiki-hk'):
    return {'iso3': iso3, 'alias': alias, 'kind': kind, 'source': source}


class Derivation(unittest.TestCase):
    def derive(self, countries, names, renamed=None):
        rows, dropped = country_alias.rows(countries, lambda cn: cn, renamed or {},
                                           lambda cn: '其他' in cn, FOLD, names)
        return {(a, c): k for a, c, k, s in rows}, {(a, c) for a, c, why in dropped}

    def test_an_alias_of_two_countries_is_dropped_for_both(self):
        rows, dropped = self.derive(
            [country('甲國', 'AAA', '101'), country('乙國', 'BBB', '102'), country('丙國其他', '', '199')],
            [name('AAA', '甲乙'), name('BBB', '甲乙'), name('AAA', '乙國'), name('BBB', '乙'),
             name('AAA', 'Alpha', 'english', 'en-world')])
        self.assertNotIn(('甲乙', '甲國'), rows)
        self.assertNotIn(('甲乙', '乙國'), rows)
        self.assertIn(('甲乙', '甲國'), dropped)
        self.assertEqual(rows[('乙國', '乙國')], 'name')     # another country's name stays its own
        self.assertIn(('乙國', '甲國'), dropped)
        self.assertIn(('乙', '乙國'), dropped)               # one character
        self.assertEqual(rows[('101', '甲國')], 'customs')
        self.assertEqual(rows[('AAA', '甲國')], 'iso3')
        self.assertEqual(rows[('Alpha', '甲國')], 'english')
        self.assertEqual(rows[('199', '丙國其他')], 'customs')
        self.assertNotIn(('丙', '丙國其他'), rows)

    def test_short_forms_where_unique(self):
        rows, dropped = self.derive(
            [country('尼泊爾聯邦民主共和國'), country('多民族玻利維亞國'), country('剛果(布)'),
             country('剛果(金)'), country('塞卜泰(休達)'), country('美國')], [])
        self.assertEqual(rows[('尼泊爾', '尼泊爾聯邦民主共和國')], 'short')
        self.assertEqual(rows[('玻利維亞', '多民族玻利維亞國')], 'short')
        self.assertEqual(rows[('休達', '塞卜泰(休達)')], 'short')
        self.assertNotIn(('剛果', '剛果(布)'), rows)
        self.assertNotIn(('剛果', '剛果(金)'), rows)
        self.assertNotIn(('美', '美國'), rows)

    def test_codes_fixed_former_names_and_variants(self):
        rows, _ = self.derive([country('越南', 'NVM', '141'), country('中國台灣', 'TWN', '143'),
                               country('北马其顿', 'MKD', '354')],
                              [name('VNM', 'VN', 'iso2', 'iso3166'), name('TWN', '台灣', 'tw', 'zh-regex')],
                              renamed={'前南马其顿': '北马其顿'})
        self.assertEqual(rows[('VNM', '越南')], 'iso3')
        self.assertNotIn(('NVM', '越南'), rows)
        self.assertEqual(rows[('VN', '越南')], 'iso2')
        self.assertEqual(rows[('臺灣', '中國台灣')], 'variant')
        self.assertEqual(rows[('前南马其顿', '北马其顿')], 'former')

    def test_a_names_row_for_a_code_the_list_lacks_is_an_error(self):
        with self.assertRaises(ValueError):
            self.derive([country('甲國', 'AAA')], [name('ZZZ', '某國')])


class Check(unittest.TestCase):
    def problems(self, alias_rows):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, 'charfold.csv'), 'w', encoding='utf-8', newline='') as f:
                f.write('ch,fold\r\n臺,台\r\n')
            t = {'country1': check_data.Table(['namech', 'high'], [{'namech': n, 'high': 'L'}
                                                                  for n in ('中國台灣', '日本')]),
                 'countryalias': check_data.Table(country_alias.HEADER, [
                     dict(zip(country_alias.HEADER, r)) for r in alias_rows])}
            ck = check_data.Checker()
            with contextlib.redirect_stdout(io.StringIO()) as out:
                check_data.check_country_alias(ck, d, t)
            return ck.failed, out.getvalue()

    def test_an_alias_that_names_two_countries_fails(self):
        good = [['中國台灣', '中國台灣', 'name', 'country1'], ['日本', '日本', 'name', 'country1'],
                ['台灣', '中國台灣', 'tw', 'zh-regex']]
        self.assertEqual(self.problems(good)[0], 0)
        failed, out = self.problems(good + [['臺 灣', '日本', 'hk', 'x']])
        self.assertEqual(failed, 1)
        self.assertIn('names two countries', out)


if __name__ == '__main__':
    unittest.main()
