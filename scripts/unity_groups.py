#!/usr/bin/env python3
"""Sorts a library's sources into unity batches that compile together safely.

Usage: unity_groups.py <batch size> <source>...
Prints one line per source, "<source>|<batch number>", or "<source>|" for a source that compiles
on its own.

Sources of one batch are compiled as one translation unit, so what one file keeps to itself (names
in an anonymous namespace, static functions and variables) becomes visible to the files after it.
Two files share a batch only when neither file's local names occur as a word anywhere in the other
(which rules out both a redefinition and a quiet change of what a name means). A file that defines
macros or opens a namespace with a using-directive compiles alone.
"""

import re
import sys

IDENT = re.compile(r"[A-Za-z_]\w*")
KEYWORDS = {
    "const", "constexpr", "static", "inline", "volatile", "thread_local", "mutable", "unsigned",
    "signed", "int", "long", "short", "char", "bool", "double", "float", "void", "auto", "struct",
    "class", "enum", "union", "typename", "template", "operator", "noexcept", "override", "final",
    "extern", "namespace", "using", "typedef", "return", "Q_DECL_CONSTEXPR",
}


def strip(text):
    """Removes comments, string and character literals, and preprocessor lines."""
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.S)

    def blank(match):
        token = match.group(0)
        return " " if token.startswith("/") else token[0] * 2

    text = re.sub(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", blank, text,
                  flags=re.S)
    return re.sub(r"^\s*#[^\n]*(\\\n[^\n]*)*", " ", text, flags=re.M)


def declared_name(statement):
    """The name a file-scope declaration introduces, or None."""
    statement = re.sub(r"template\s*<[^{;]*?>", " ", statement)
    m = re.search(r"\b(?:struct|class|union|enum(?:\s+class)?)\s+([A-Za-z_]\w*)", statement)
    if m and "(" not in statement[:m.start()]:
        return m.group(1)
    m = re.match(r"\s*using\s+([A-Za-z_]\w*)\s*=", statement)
    if m:
        return m.group(1)
    cut = re.search(r"[(=\[{;:]", statement.replace("::", "  "))
    head = statement[:cut.start()] if cut else statement
    names = [n for n in IDENT.findall(head) if n not in KEYWORDS]
    return names[-1] if names else None


def local_names(text):
    """Names a source keeps to itself: declared directly in an anonymous namespace, or static at
    namespace scope."""
    names = set()
    # Stack of scopes: "anon", "ns" (named namespace) or "block" (anything else).
    scopes = []
    statement = ""
    depth_paren = 0
    i = 0
    while i < len(text):
        c = text[i]
        if c in "([":
            depth_paren += 1
        elif c in ")]":
            depth_paren -= 1
        if depth_paren > 0 or c not in "{};":
            statement += c
            i += 1
            continue
        in_namespace_scope = all(s in ("anon", "ns") for s in scopes)
        in_anon = in_namespace_scope and "anon" in scopes
        if c == "{":
            m = re.search(r"\bnamespace\s*([A-Za-z_][\w:]*)?\s*$", statement)
            if m and in_namespace_scope:
                scopes.append("ns" if m.group(1) else "anon")
            else:
                if in_namespace_scope and (in_anon or re.match(r"\s*static\b", statement)):
                    name = declared_name(statement + "{")
                    if name:
                        names.add(name)
                scopes.append("block")
            statement = ""
        elif c == "}":
            if scopes:
                scopes.pop()
            statement = ""
        else:  # ';'
            if in_namespace_scope and (in_anon or re.match(r"\s*static\b", statement)):
                name = declared_name(statement + ";")
                if name:
                    names.add(name)
            statement = ""
        i += 1
    return names


def main():
    batch_size = int(sys.argv[1])
    sources = sys.argv[2:]
    info = {}
    for path in sources:
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
        alone = bool(re.search(r"^\s*#\s*define\b|^\s*using\s+namespace\b", raw, flags=re.M))
        text = strip(raw)
        info[path] = (alone, local_names(text), set(IDENT.findall(text)))
    batches = []  # lists of paths
    assignment = {}
    for path in sources:
        alone, names, words = info[path]
        if alone:
            continue
        for number, batch in enumerate(batches):
            if len(batch) >= batch_size:
                continue
            if any(names & info[other][2] or info[other][1] & words for other in batch):
                continue
            batch.append(path)
            assignment[path] = number
            break
        else:
            assignment[path] = len(batches)
            batches.append([path])
    for path in sources:
        group = assignment.get(path)
        # A batch of one file gains nothing.
        if group is not None and len(batches[group]) < 2:
            group = None
        print("%s|%s" % (path, "" if group is None else group))


if __name__ == "__main__":
    main()
