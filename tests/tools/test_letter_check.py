#!/usr/bin/python3
"""The letter table must cover every supervision letter of every line: derivation and check."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tools', 'data'))
import check_data  # noqa: E402
import letters  # noqa: E402


def write(folder, name, text):
    with open(os.path.join(folder, name + '.csv'), 'w', encoding='utf-8', newline='') as f:
        f.write(text.replace('\n', '\r\n'))


def zy_row(code, control):
    return {'codehs': code[:8], 'code_s': code[8:], 'control_ma': control}


class Line:
    def __init__(self, code, control, insp=''):
        self.code, self.control, self.insp = code, control, insp


class LetterCheck(unittest.TestCase):
    def check(self, zy, dzb_import='AB', dest='G,緬甸,2005-09-01,\n'):
        with tempfile.TemporaryDirectory() as d:
            write(d, 'letter', 'code,name,side,doc,cond,ban\nA,入境檢驗檢疫,進口,入境檢驗檢疫,,0\n'
                               'B,出境檢驗檢疫,出口,出境檢驗檢疫,,0\nG,定向,出口,定向,targeted,0\n')
            write(d, 'letterdest', 'code,co,since,note\n' + dest)
            write(d, 'inspcode', 'code,name,side\nM,進口商品檢驗,進口\n')
            write(d, 'lineinsp', 'code,insp\n0101210010,M\n')
            write(d, 'docrule', 'key,txt\nused_machinery,x\nnote_used_machinery,y\n')
            t = {'dzb': check_data.Table(['code', 'area', 'import', 'export'],
                                         [{'code': '0110', 'area': 'o', 'import': dzb_import, 'export': 'B'}]),
                 'country1': check_data.Table(['namech', 'high'], [{'namech': '緬甸', 'high': 'L'}])}
            ck = check_data.Checker()
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                check_data.check_letter_tables(ck, d, zy, t)
            return ck.failed, out.getvalue()

    def test_cases(self):
        cases = [
            # (lines, dzb import letters, destinations, failures, text the report must hold)
            ([zy_row('0101210010', 'AB')], 'AB', 'G,緬甸,2005-09-01,\n', 0, ''),
            ([zy_row('0101210010', 'AB'), zy_row('0302130000', 'AU')], 'AB', 'G,緬甸,2005-09-01,\n', 1,
             '0302130000 line 3: letter U'),
            ([zy_row('0101210010', 'A')], 'AW', 'G,緬甸,2005-09-01,\n', 1, '0110 o: W'),
            ([zy_row('0101210010', 'A')], 'A', 'G,德國,2005-09-01,\n', 1, "'德國' not a country1 name"),
            ([zy_row('0101210010', 'A')], 'A', 'G,緬甸,2005,\n', 1, "since '2005'"),
        ]
        for zy, imp, dest, failures, text in cases:
            failed, out = self.check(zy, imp, dest)
            self.assertEqual(failed, failures, out)
            self.assertIn(text, out)

    def test_derivation_names_the_line_and_letter(self):
        table = letters.read_letters()
        letters.check_lines([Line('0101210010', 'AB')], table)
        with self.assertRaisesRegex(ValueError, "0302130000: supervision letter 'W'"):
            letters.check_lines([Line('0101210010', 'AB'), Line('0302130000', 'AW')], table)


if __name__ == '__main__':
    unittest.main()
