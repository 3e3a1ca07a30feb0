#!/usr/bin/python3
"""Dual-use entries, precursors and decisions must lead to lines of the tariff; the check names the entry."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tools', 'data'))
import check_data  # noqa: E402
import controlled  # noqa: E402

KEYS = ['2930909041', '2932930000', '0904220000']


def write(folder, name, text):
    with open(os.path.join(folder, name + '.csv'), 'w', encoding='utf-8', newline='') as f:
        f.write(text.replace('\n', '\r\n'))


class ControlledCheck(unittest.TestCase):
    def check(self, dual_code, precursor_code, decision_code):
        with tempfile.TemporaryDirectory() as d:
            write(d, 'dualitem', 'code,name,techdesc,category,regime,licence,source\n'
                                 '%s,芥子氣,,,,許可證,目錄\n' % dual_code)
            write(d, 'precursor', 'code,name,category,source\n%s,胡椒醛（洋茉莉醛）,目錄,清單\n' % precursor_code)
            write(d, 'decision', 'id,code,name,description,reasoning,rules,announcement,date\n'
                                 'Z1,%s,碎乾辣椒,切碎,已磨,規則一,公告,2024\n' % decision_code)
            write(d, 'controlname', 'word,target,kind\n洋茉莉醛,2932930000,precursor\n')
            ck = check_data.Checker()
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                check_data.check_controlled_tables(ck, d, KEYS)
            return ck.failed, out.getvalue()

    def test_cases(self):
        cases = [
            # (dual-use code, precursor code, decision code, failures, text the report must hold)
            ('2930909041', '2932930000', '09042200', 0, ''),
            ('2930909099', '2932930000', '09042200', 1, 'dualitem 芥子氣: 2930909099 is not a line'),
            ('2930909041', '29329300', '09042200', 1, 'precursor 胡椒醛（洋茉莉醛）: 29329300 is not a line'),
            ('2930909041', '2932930000', '31059000', 1, 'decision Z1 碎乾辣椒: 31059000 begins no line'),
        ]
        for dual, prec, dec, failures, text in cases:
            failed, out = self.check(dual, prec, dec)
            self.assertEqual(failed, failures, out)
            self.assertIn(text, out)

    def test_aliases(self):
        cases = [
            ('胡椒醛（洋茉莉醛、3，4－亞甲二氧基苯甲醛、天芥菜精）',
             ['胡椒醛', '洋茉莉醛', '3，4－亞甲二氧基苯甲醛', '天芥菜精']),
            ('1-苯基-2-溴-1-丙酮（又名溴代苯丙酮、α-溴代苯丙酮等）', ['1-苯基-2-溴-1-丙酮', '溴代苯丙酮', 'α-溴代苯丙酮']),
            ('芥子氣：二（2-氯乙基）硫醚', ['芥子氣', '二（2-氯乙基）硫醚']),
            # Brackets inside a chemical name are no other name.
            ('4-(N-苯基氨基)哌啶', []),
        ]
        for name, more in cases:
            self.assertEqual(controlled.aliases(name), [name] + more)

    def test_derivation_stops_on_unknown_code(self):
        with self.assertRaises(SystemExit) as e:
            controlled.write_tables(tempfile.gettempdir(), ['0101210010'], None, None)
        self.assertIn('is not a line of the tariff', str(e.exception))


if __name__ == '__main__':
    unittest.main()
