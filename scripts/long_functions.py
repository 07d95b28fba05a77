#!/usr/bin/env python3
"""Lists function bodies longer than a limit: a brace counter over C++ sources that skips
comments, strings and character literals, and takes a top-level '{' that follows a ')' (with
qualifiers between) as a function body. Lambdas inside a body count towards that body.

Usage (in the worktree root): scripts/long_functions.py [limit, default 150] [folders, default
the product's]. Prints file:line: length: signature for each longer body; nothing when none is."""
import re, sys, os
LIMIT = int(sys.argv[1]) if len(sys.argv) > 1 else 150
roots = sys.argv[2:] or ['engine', 'host', 'modules', 'outside', 'platform', 'interfaces']

def strip(text):
    out = []; i = 0; n = len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i); j = n if j < 0 else j
            out.append(' ' * (j - i)); i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2); j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j])); i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(')' + m.group(1) + '"', i) + len(m.group(1)) + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:end])); i = end
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(c + ' ' * (j - i - 1) + c); i = j + 1
        else:
            out.append(c); i += 1
    return ''.join(out)

for root in roots:
    for dirpath, _, files in os.walk(root):
        for f in sorted(files):
            if not f.endswith(('.cpp', '.h')): continue
            path = os.path.join(dirpath, f)
            text = strip(open(path, encoding='latin-1').read())
            depth = 0; start = None; head = ''
            i = 0
            stack = []  # (is_function, line)
            for m in re.finditer(r'[{}]', text):
                pos = m.start()
                line = text.count('\n', 0, pos) + 1
                if m.group() == '{':
                    before = text[max(0, pos - 300):pos]
                    is_fn = bool(re.search(r'\)\s*(const|noexcept|override|final|mutable|->\s*[\w:<>*&, ]+|\s)*$', before)) \
                        and not re.search(r'\b(if|for|while|switch|catch)\s*\([^;{}]*\)\s*$', before) \
                        and not any(s[0] for s in stack)
                    if is_fn:
                        sig = before.strip().split('\n')
                        stack.append((True, line, ' '.join(x.strip() for x in sig[-2:])[-120:]))
                    else:
                        stack.append((False, line, ''))
                else:
                    if not stack: continue
                    fn, l0, sig = stack.pop()
                    if fn and line - l0 + 1 > LIMIT:
                        print(f'{path}:{l0}: {line - l0 + 1} lines: {sig}')
