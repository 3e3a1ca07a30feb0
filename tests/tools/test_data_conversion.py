#!/usr/bin/python3
"""Cases of the character conversion of the bundled tariff (tools/data)."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tools', 'data'))
import check_data  # noqa: E402
import zhconv  # noqa: E402


def table(rows):
    return zhconv.PhraseTable(rows)


class PhraseTableTest(unittest.TestCase):
    def test_reviewed_table_decides_against_opencc(self):
        # OpenCC alone reads these as 幹, 發, 鬥, 只, 制.
        out = zhconv.to_traditional(['其他干豌豆', '未经加工的人发;废人发', '挖掘机用铲斗', '只',
                                     '皮革或再生皮革制的衣服', '荔枝干'])
        self.assertEqual(out['其他干豌豆'], '其他乾豌豆')
        self.assertEqual(out['未经加工的人发;废人发'], '未經加工的人髮;廢人髮')
        self.assertEqual(out['只'], '隻')
        self.assertEqual(out['皮革或再生皮革制的衣服'], '皮革或再生皮革製的衣服')
        self.assertEqual(out['荔枝干'], '荔枝乾')

    def test_taiwan_standard_forms(self):
        out = zhconv.to_traditional(['作为', '面条'], table([('面条', '麵條')]))
        self.assertEqual(out['作为'], '作為')
        self.assertEqual(out['面条'], '麵條')

    def test_longest_phrase_wins_and_single_character_matches_whole_text(self):
        tb = table([('制的', '製的'), ('控制的', '控制的'), ('只', '隻')])
        out = zhconv.to_traditional(['塑料制的', '遥控制的', '只'], tb)
        self.assertEqual(out['塑料制的'], '塑料製的')
        self.assertEqual(out['遥控制的'], '遙控制的')
        self.assertEqual(out['只'], '隻')
        # 只 inside a longer text is a context of its own.
        self.assertEqual(len(zhconv.coverage(['或只与'], tb)), 1)

    def test_context_not_covered_fails_the_check(self):
        tb = table([('制的', '製的')])
        problems = zhconv.coverage(['塑料制的', '制动器'], tb)
        self.assertEqual(len(problems), 1)
        self.assertIn('制动器', problems[0])
        with self.assertRaises(ValueError):
            zhconv.to_traditional(['制动器'], table([('制动', '製動'), ('动器', '動器')]))  # no: 动 is not one-to-many

    def test_conflicting_phrases_of_one_length_are_refused(self):
        tb = table([('制的', '製的'), ('控制', '控制')])
        self.assertEqual(len(zhconv.coverage(['控制的'], tb)), 1)
        with self.assertRaises(ValueError):
            zhconv.to_traditional(['控制的'], tb)

    def test_table_rows_are_validated(self):
        for rows in ([('干豆', '乾')], [('豌豆', '豌豆')], [('干豆', '汗豆')], [('干豆', '乾豆'), ('干豆', '幹豆')]):
            with self.assertRaises(ValueError, msg=rows):
                table(rows)


class KnownWrongTest(unittest.TestCase):
    def check(self, **cols):
        return check_data.known_wrong({'zy': check_data.Table(list(cols), [cols])})

    def test_wrong_readings_are_found(self):
        for text in ('其他幹豌豆', '皮革制的手套', '人發', '挖掘機用鏟鬥', '作爲原料', '塑料制品'):
            self.assertTrue(self.check(name=text), text)
        self.assertTrue(self.check(name='羊', unit_1='只'))

    def test_right_readings_pass(self):
        for text in ('其他乾豌豆', '控制的', '抑制劑', '麻醉藥品和精神藥品管制品種目錄', '將鞋面條帶栓塞在鞋底上的鞋',
                     '人髮製假髮', '挖掘機用鏟斗', '10', '隻'):
            self.assertEqual(self.check(name=text, unit_1='隻'), [], text)


if __name__ == '__main__':
    unittest.main()
