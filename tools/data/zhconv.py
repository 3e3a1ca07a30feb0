"""Simplified -> Traditional conversion of every derived text.

OpenCC with its Taiwan-standard character configuration (s2tw: the standard
forms 為, 床, 著, 麵, mainland wording kept), then the reviewed phrase table
phrases_zh.csv.  OpenCC picks one reading for a character that has several
Traditional forms (制 製, 干 乾 幹, 发 發 髮 ...); the table holds every
context of such a character in the derived texts with the form decided by
reading it in its line, and its decision wins over OpenCC's.

Table rules (checked on load):
- simplified and traditional have the same length; the simplified phrase holds
  at least one one-to-many character, and each traditional character is a
  candidate of its simplified character (after the Taiwan variants);
- a phrase of one character matches only a whole text (units such as 只);
- where several phrases cover a character, the longest decides; two phrases of
  that length that decide differently are an error.

The review of new texts is review_zh.py, which reads the sources through
derive.py; this module imports no other script of this folder.
"""

import csv
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PHRASES = os.path.join(HERE, 'phrases_zh.csv')
CONFIG = 's2tw.json'
OPENCC_DATA = '/usr/share/opencc'

_dicts = {}

# Forms outside OpenCC's candidates that the source's own wording needs: it
# writes 叶腊石 for pyrophyllite, which is 葉蠟石.
EXTRA_FORMS = {'腊': ['蠟']}


def _opencc_dict(name):
    """One of OpenCC's installed dictionaries as {key: [values]}."""
    if name not in _dicts:
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, 'dict.txt')
            subprocess.run(['opencc_dict', '-i', os.path.join(OPENCC_DATA, name), '-o', out,
                            '-f', 'ocd2', '-t', 'text'], check=True)
            d = {}
            with open(out, encoding='utf-8') as f:
                for line in f:
                    k, v = line.rstrip('\n').split('\t')
                    d[k] = v.split(' ')
        _dicts[name] = d
    return _dicts[name]


def one_to_many():
    """Every Simplified character with more than one Traditional candidate, with
    its candidates in the Taiwan-standard forms."""
    tw = _opencc_dict('TWVariants.ocd2')
    return {k: list(dict.fromkeys(tw.get(c, [c])[0] for c in v))
            for k, v in _opencc_dict('STCharacters.ocd2').items() if len(v) > 1}


def single_form(ch):
    """The one Traditional form of a character that is not one-to-many."""
    st = _opencc_dict('STCharacters.ocd2').get(ch, [ch])[0]
    return _opencc_dict('TWVariants.ocd2').get(st, [st])[0]


def opencc(texts):
    """s2tw over many texts in one run; returns the converted list."""
    for t in texts:
        if '\n' in t or '\r' in t:
            raise ValueError('line break in text to convert: %r' % t)
    if not texts:
        return []
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, 'in.txt')
        dst = os.path.join(tmp, 'out.txt')
        with open(src, 'w', encoding='utf-8') as f:
            f.write('\n'.join(texts) + '\n')
        subprocess.run(['opencc', '-c', CONFIG, '-i', src, '-o', dst], check=True)
        with open(dst, encoding='utf-8') as f:
            out = f.read().split('\n')[:len(texts)]
    if len(out) != len(texts):
        raise RuntimeError('opencc returned %d lines for %d' % (len(out), len(texts)))
    return out


def read_phrases(path=PHRASES):
    with open(path, encoding='utf-8', newline='') as f:
        return [(r['simplified'], r['traditional']) for r in csv.DictReader(f)]


class PhraseTable:
    def __init__(self, rows, multi=None):
        self.multi = one_to_many() if multi is None else multi
        self.rows = rows
        self.by_text = {}
        problems = []
        for s, t in rows:
            if s in self.by_text:
                problems.append('phrase listed twice: %s' % s)
            if len(s) != len(t) or not s:
                problems.append('%s -> %s: lengths differ' % (s, t))
                continue
            if not any(c in self.multi for c in s):
                problems.append('%s: no one-to-many character' % s)
            for a, b in zip(s, t):
                ok = self.multi[a] + EXTRA_FORMS.get(a, []) if a in self.multi else [single_form(a)]
                if b not in ok:
                    problems.append('%s -> %s: %s is not a form of %s (%s)' % (s, t, b, a, ' '.join(ok)))
            self.by_text[s] = t
        if problems:
            raise ValueError('phrase table:\n  ' + '\n  '.join(problems))
        self.lengths = sorted({len(s) for s in self.by_text}, reverse=True)

    def decide(self, text):
        """{position: (form, phrase)} for the one-to-many characters of text that
        a phrase covers, and the list of conflicts."""
        best = {}      # position -> (length, form, phrase)
        conflicts = []
        for n in self.lengths:
            if n == 1:
                if len(text) == 1 and text in self.by_text and text in self.multi:
                    best.setdefault(0, (1, self.by_text[text], text))
                continue
            for i in range(len(text) - n + 1):
                s = text[i:i + n]
                t = self.by_text.get(s)
                if t is None:
                    continue
                for k in range(n):
                    if text[i + k] not in self.multi:
                        continue
                    old = best.get(i + k)
                    if old is None:
                        best[i + k] = (n, t[k], s)
                    elif old[0] == n and old[1] != t[k]:
                        conflicts.append('%s: %s decides %s, %s decides %s'
                                         % (text, old[2], old[1], s, t[k]))
        return {p: (f, s) for p, (n, f, s) in best.items()}, conflicts

    def uncovered(self, text):
        dec, conflicts = self.decide(text)
        return [i for i, c in enumerate(text) if c in self.multi and i not in dec], conflicts


_table = None


def table():
    global _table
    if _table is None:
        _table = PhraseTable(read_phrases())
    return _table


def to_traditional(texts, phrases=None):
    """The one conversion of derived text: {simplified: traditional} for texts.
    OpenCC s2tw first, then the phrase table's decision for every one-to-many
    character it covers.  A character OpenCC changed through a phrase of its
    own dictionary is put back to its one form, so that only the table
    decides."""
    tb = phrases or table()
    uniq = sorted({t for t in texts if t})
    out = {'': ''}
    for src, conv in zip(uniq, opencc(uniq)):
        if len(conv) != len(src):
            raise RuntimeError('opencc changed the length of %r -> %r' % (src, conv))
        dec, conflicts = tb.decide(src)
        if conflicts:
            raise ValueError('phrase table conflict: ' + conflicts[0])
        chars = list(conv)
        for i, c in enumerate(src):
            if i in dec and c in tb.multi:
                chars[i] = dec[i][0]
            elif c not in tb.multi:
                chars[i] = single_form(c)
        out[src] = ''.join(chars)
        if len(out[src]) != len(src):
            raise RuntimeError('conversion changed the length of %r' % src)
    return out


def window(text, i):
    return text[max(0, i - 1):i + 2]


def coverage(texts, phrases=None):
    """Problems: occurrences no phrase covers, and conflicts."""
    tb = phrases or table()
    problems = []
    for t in sorted({t for t in texts if t}):
        miss, conflicts = tb.uncovered(t)
        problems += ['%s (%s) not covered in: %s' % (window(t, i), t[i], t) for i in miss]
        problems += conflicts
    return problems
