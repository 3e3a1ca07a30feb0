#!/usr/bin/python3
"""The consumption tax table as tools/data/excise.py makes it, and its check."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tools', 'data'))
import check_data  # noqa: E402
import derive  # noqa: E402
import excise  # noqa: E402


class Identity(dict):
    """Stands in for the conversion, but for the one unit the tables spell differently."""
    def __missing__(self, key):
        return '隻' if key == '只' else key


def line(code, cons, unit, unit2='', name='货品'):
    ln = derive.Line()
    ln.code, ln.cons, ln.unit, ln.unit2, ln.name = code, cons, unit, unit2, name
    return ln


class Rows(unittest.TestCase):
    def test_units_conversions_thresholds_and_levy(self):
        lines = [
            line('2203000000', '完税价大于等于2.64295885元：0.253元/升，完税价小于2.64295885元：0.2227元/升。',
                 '升', '千克', '啤酒'),
            line('2208300000', '20%+0.912元/升', '升', '千克', '威士忌酒'),
            line('2402200000', '', '千克', '千支', '烟草制的卷烟'),
            line('2710121000', '1.52元/升', '千克', '升', '车用汽油及航空汽油，不含生物柴油'),
            line('2710191300', '0%', '千克', '升', '生物航空煤油'),
            line('2710199910', '1.2元/升', '千克', '升', '白油'),
            line('3304990041', '完税价大于等于15元：15%，完税价小于15元：0。', '千克', '件',
                 '包装标注规格为“片”或“张”的含濒危物种成分美容品'),
            line('7113191100', '0%', '克', '', '镶嵌钻石的黄金制首饰及其零件'),
            line('7113209010', '10%', '克', '', '镶嵌濒危物种制品以贱金属为底的包贵金属制首饰'),
            line('9102110000', '完税价大于等于10000元：20%，完税价小于10000元：0。', '只', '千克'),
        ]
        rows = {r[0]: dict(zip(excise.HEADER, r))
                for r in excise.rows(lines, Identity(), derive.consumption, derive.CONSUMPTION_KNOWN)}
        self.assertNotIn('7113209010', rows)  # a plain rate needs no row
        want = {
            # code: (rate, amount, unit, factor, factor2, threshold, per, lowamount, levy)
            '2203000000': (0, 250, '噸', 1 / 988, None, 2.64295885, '1', 220, 'import'),
            '2208300000': (20, 0.912, '升', 1, None, None, None, None, 'import'),
            # The class price is per carton: a threshold without `per`, over testsize sticks.
            '2402200000': (56, 0.003, '支', None, 1000, 70, None, 0.003, 'import'),
            '2710121000': (0, 1.52, '升', 1.388, 1, None, None, None, 'import'),
            '2710191300': (0, None, None, None, None, None, None, None, 'suspended'),
            '2710199910': (0, 1.2, '升', None, 1, None, None, None, 'import'),
            '3304990041': (15, None, None, None, None, 15, '2', None, 'import'),
            '7113191100': (0, None, None, None, None, None, None, None, 'retail'),
            '9102110000': (20, None, None, None, None, 10000, '1', None, 'import'),
        }
        self.assertEqual(sorted(rows), sorted(want))
        for code, w in want.items():
            r = rows[code]
            got = (r['rate'], r['amount'], r['unit'], r['factor'], r['factor2'], r['threshold'], r['per'],
                   r['lowamount'], r['levy'])
            for name, g, e in zip(('rate', 'amount', 'unit', 'factor', 'factor2', 'threshold', 'per',
                                   'lowamount', 'levy'), got, w):
                if isinstance(e, float):
                    self.assertAlmostEqual(g, e, places=12, msg='%s %s' % (code, name))
                else:
                    self.assertEqual(g, e, '%s %s' % (code, name))
            self.assertTrue(r['rule'] and r['source'], code)
        # Amounts in the rule as money: the threshold to the fen, whole ones without decimals.
        self.assertEqual(rows['2203000000']['rule'], '每升完稅價格2.64元及以上每噸250元，以下每噸220元（每噸988升）')
        self.assertIn('10000元', rows['9102110000']['rule'])
        cig = rows['2402200000']
        self.assertEqual((cig['lowrate'], cig['testrate'], cig['testsize']), (36, 36, 200))
        self.assertIn('甲類', cig['rule'])
        self.assertIn('乙類', cig['rule'])
        self.assertIn('財稅〔2009〕84號', cig['source'])
        self.assertTrue(all(rows[c]['testsize'] is None for c in rows if c != '2402200000'))

    def test_per_tonne_amounts_must_give_the_tariff_cell(self):
        with self.assertRaises(ValueError):
            excise.rows([line('2206001000', '0.25元/升', '升', '千克', '黄酒')], Identity(),
                        derive.consumption, derive.CONSUMPTION_KNOWN)


class Check(unittest.TestCase):
    def run_check(self, body):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, 'excise.csv'), 'w', encoding='utf-8', newline='') as f:
                f.write(check_data.EXCISE_HEADER + '\r\n' + body)
            ck = check_data.Checker()
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                check_data.check_excise(ck, d, {}, ['2710121000', '2203000000', '2402200000'])
            return ck.failed, out.getvalue()

    def test_amount_without_conversion_names_the_line(self):
        good = '2203000000,0,250,噸,0.00101214574899,,千克,,,,,import,每噸250元,表,,\r\n'
        bad = '2710121000,0,1.52,噸,,,升,,,,,import,每噸1.52元,表,,\r\n'
        self.assertEqual(self.run_check(good)[0], 0)
        failed, out = self.run_check(good + bad)
        self.assertEqual(failed, 1)
        self.assertIn('excise line 3 (2710121000): amount per 噸 has no conversion', out)

    def test_a_class_price_needs_its_threshold_size_and_rate(self):
        def cig(threshold='70', per='', testrate='36', testsize='200'):
            return ('2402200000,56,0.003,支,,1000,千支,%s,%s,36,0.003,import,甲類乙類,財稅,%s,%s\r\n'
                    % (threshold, per, testrate, testsize))
        self.assertEqual(self.run_check(cig())[0], 0, self.run_check(cig())[1])
        for bad in (cig(threshold=''), cig(per='1'), cig(testsize='0'), cig(testrate=''), cig(testrate='100')):
            failed, out = self.run_check(bad)
            self.assertEqual(failed, 1, bad)
            self.assertIn('excise line 2 (2402200000)', out)


if __name__ == '__main__':
    unittest.main()
