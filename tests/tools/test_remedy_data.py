#!/usr/bin/python3
"""The trade remedy tables: the bundled facts fit the tariff, and the check finds what does not."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tools', 'data'))
import check_data  # noqa: E402
import remedies  # noqa: E402

KEYS = ['2208200010', '2208200090', '2905121000']
GOOD = {'id': 'm', 'kind': 'AD', 'name': '措施', 'origin': '法國', 'rate': '34.9', 'start': '2025-07-05',
        'end': '2030-07-04', 'review': None, 'announcement': '公告', 'codes': '22082000',
        'lines': '2208200090', 'partial': None, 'quota': None, 'check': None, 'source': '來源'}


class Check(unittest.TestCase):
    def problems(self, remedy, firms=()):
        t = {'country1': check_data.Table(['namech', 'high'], [{'namech': '法國', 'high': 'L'}]),
             'remedy': check_data.Table(check_data.TABLES['remedy'].split(','), remedy),
             'remedyfirm': check_data.Table(check_data.TABLES['remedyfirm'].split(','), list(firms))}
        found = []

        class Ck:
            def check(self, name, problems):
                found.extend(problems)
        check_data.check_remedy_tables(Ck(), t, KEYS)
        return found

    def test_faults_are_named(self):
        cases = [
            ('complete', {}, []),
            ('every origin', {'origin': '*'}, []),
            ('no source', {'source': None}, ['remedy line 2 (m, 法國): name, announcement and source needed']),
            ('no announcement', {'announcement': ''},
             ['remedy line 2 (m, 法國): name, announcement and source needed']),
            ('ends before it starts', {'end': '2025-07-04'},
             ['remedy line 2 (m, 法國): ends 2025-07-04 before it starts 2025-07-05']),
            ('no start', {'start': None}, ["remedy line 2 (m, 法國): dates None '2030-07-04' None"]),
            ('number not in the tariff', {'codes': '22082000 22089999'},
             ['remedy line 2 (m, 法國): tariff number 22089999 not in the tariff']),
            ('no number', {'codes': ''}, ['remedy line 2 (m, 法國): no tariff number',
                                          'remedy line 2 (m, 法國): line 2208200090 not in the tariff or not '
                                          'under its numbers']),
            ('line under another number', {'lines': '2905121000'},
             ['remedy line 2 (m, 法國): line 2905121000 not in the tariff or not under its numbers']),
            ('unknown origin', {'origin': '法蘭西'}, ['remedy line 2 (m, 法蘭西): origin not in country1']),
            ('unknown kind', {'kind': 'XX'}, ["remedy line 2 (m, 法國): kind 'XX'"]),
        ]
        for what, change, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.problems([dict(GOOD, **change)]), expected)

    def test_company_needs_its_measure(self):
        firm = {'id': 'm', 'origin': '德國', 'company': 'X', 'rate': '1', 'undertaking': None, 'check': None}
        self.assertEqual(self.problems([GOOD], [firm]), ['remedyfirm line 2: no measure m for 德國'])
        self.assertEqual(self.problems([GOOD], [dict(firm, origin='法國')]), [])


class Bundled(unittest.TestCase):
    def test_every_measure_has_a_source_and_reaches_existing_numbers(self):
        data = os.path.join(HERE, '..', '..', 'data')
        zy = check_data.read_table(os.path.join(data, 'zy.csv')).rows
        keys = [r['codehs'] + r['code_s'] for r in zy]
        countries = {r['namech'] for r in check_data.read_table(os.path.join(data, 'country1.csv')).rows}
        measures, firms = remedies.tables(set(keys), countries)
        self.assertTrue(measures)
        self.assertTrue(all(m[8] and m[14] for m in measures))
        t = {'country1': check_data.read_table(os.path.join(data, 'country1.csv')),
             'remedy': check_data.read_table(os.path.join(data, 'remedy.csv')),
             'remedyfirm': check_data.read_table(os.path.join(data, 'remedyfirm.csv'))}
        found = []

        class Ck:
            def check(self, name, problems):
                found.extend(problems)
        check_data.check_remedy_tables(Ck(), t, keys)
        self.assertEqual(found, [])
        # The bundled table is what the facts make: nothing edited by hand in data/.
        self.assertEqual(len(t['remedy'].rows), len(measures))
        self.assertEqual(len(t['remedyfirm'].rows), len(firms))


if __name__ == '__main__':
    unittest.main()
