#!/usr/bin/python3
"""Review of the Simplified -> Traditional conversion for new source texts.

Usage:
  review_zh.py list SOURCES_DIR [CHARS]   every occurrence of a one-to-many
                                          character, grouped by context, for review
  review_zh.py check SOURCES_DIR          contexts the phrase table does not cover

It reads the texts the way derive.py does, so it sits above both derive.py and
zhconv.py; neither of them imports it.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import derive  # noqa: E402
import zhconv  # noqa: E402


def occurrences(texts, multi):
    """(char, position, text) for every one-to-many character of every text."""
    for t in sorted(set(texts)):
        for i, c in enumerate(t):
            if c in multi:
                yield c, i, t


def check(texts):
    problems = zhconv.coverage(texts)
    for p in problems:
        print(p)
    print('%d problem(s)' % len(problems))
    return 1 if problems else 0


def listing(labelled, only):
    """Grouped by character, then by window; OpenCC's form and the decided form."""
    texts = [t for _, t in labelled]
    multi = zhconv.one_to_many()
    where = {}
    for label, t in labelled:
        where.setdefault(t, label)
    uniq = sorted({t for t in texts if t})
    conv = dict(zip(uniq, zhconv.opencc(uniq)))
    try:
        tb = zhconv.table()
    except (OSError, ValueError):
        tb = None
    groups = {}
    for c, i, t in occurrences(uniq, multi):
        if only and c not in only:
            continue
        dec = tb.decide(t)[0].get(i) if tb else None
        groups.setdefault(c, {}).setdefault(zhconv.window(t, i), []).append((t, i, conv[t][i], dec))
    for c in sorted(groups, key=lambda c: -sum(len(v) for v in groups[c].values())):
        print('## %s  %s  (%d)' % (c, ' '.join(multi[c]), sum(len(v) for v in groups[c].values())))
        for w in sorted(groups[c], key=lambda w: (w[w.index(c):], w)):
            occ = groups[c][w]
            forms = sorted({o[2] for o in occ})
            decided = sorted({o[3][0] for o in occ if o[3]})
            print('%s\topencc %s\tdecided %s\t%d' % (w, '/'.join(forms), '/'.join(decided) or '-', len(occ)))
            for t, i, _, _ in occ[:6]:
                print('    %s  [%s]' % (t, where.get(t, '')))
            if len(occ) > 6:
                print('    ... %d more' % (len(occ) - 6))
    return 0


def main(argv):
    if len(argv) < 3 or argv[1] not in ('list', 'check'):
        print(__doc__)
        return 2
    labelled = derive.source_texts(argv[2])
    if argv[1] == 'check':
        return check([t for _, t in labelled])
    return listing(labelled, set(argv[3]) if len(argv) > 3 else None)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
