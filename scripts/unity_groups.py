#!/usr/bin/env python3
"""Sorts a library's sources into unity batches that compile together safely.

Usage: unity_groups.py [--share-using] <batch size> <source>... [--next <source>...]...
Prints one line per source, "<source>|<batch number>", or "<source>|" for a source that compiles
on its own.

Sources of one batch are compiled as one translation unit, so what one file keeps to itself (names
in an anonymous namespace, static functions and variables) becomes visible to the files after it.
Two files share a batch only when neither file's local names occur as a word anywhere in the other
(which rules out both a redefinition and a quiet change of what a name means); local names inside
a named namespace count only against a file that mentions that namespace. A file that defines
macros, includes another source (.inc, .cpp) or opens a namespace with a using-directive compiles
alone; with --share-using (the test
programs, whose files mostly open the test helpers' namespace), such a file may share a batch with
files that open exactly the same namespaces at file scope, and with no other. A using-directive
inside a named namespace of the file's own (namespace x_test { using namespace X; ... }, also within
an anonymous namespace there) acts only there, and keeps the file apart only from files that mention
that namespace.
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
# Test macros: what they define is named after the suite and the case, and a name defined twice
# in one program fails its link anyway.
TEST_MACROS = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "INSTANTIATE_TEST_SUITE_P",
               "INSTANTIATE_TYPED_TEST_SUITE_P", "TYPED_TEST_SUITE", "TYPED_TEST_SUITE_P",
               "REGISTER_TYPED_TEST_SUITE_P"}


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
    if names and names[-1] in TEST_MACROS:
        return None
    return names[-1] if names else None


def local_names(text):
    """Names a source keeps to itself: declared directly in an anonymous namespace, or static at
    namespace scope. Each comes as (innermost named namespace around its anonymous namespace, which
    only code that names it can reach, or None; name)."""
    names = set()
    # Stack of scopes: "anon", "ns" (named namespace) or "block" (anything else).
    scopes = []
    # The names of the named namespaces on the stack (of a::b, b).
    named = []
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
            # Argument-dependent lookup finds a static function of a named namespace from
            # anywhere, but never what an anonymous namespace holds.
            outer = named[-1] if named and in_anon else None
            if m and in_namespace_scope:
                scopes.append("ns" if m.group(1) else "anon")
                if m.group(1):
                    named.append(m.group(1).split("::")[-1])
            else:
                if in_namespace_scope and (in_anon or re.match(r"\s*static\b", statement)):
                    name = declared_name(statement + "{")
                    if name:
                        names.add((outer, name))
                scopes.append("block")
            statement = ""
        elif c == "}":
            if scopes:
                if scopes.pop() == "ns":
                    named.pop()
            statement = ""
        else:  # ';'
            if in_namespace_scope and (in_anon or re.match(r"\s*static\b", statement)):
                name = declared_name(statement + ";")
                if name:
                    names.add((named[-1] if named and in_anon else None, name))
            statement = ""
        i += 1
    return names


def enclosing_namespaces(text, position):
    """The names of the named namespaces around a position (of a::b, b), outermost first (an
    anonymous namespace passes on to the namespace around it what is declared or opened in it);
    None when a brace other than that of a namespace (a class, a function) is among them."""
    stack = []
    for match in re.finditer(r"[{}]", text[:position]):
        if match.group(0) == "}":
            if stack:
                stack.pop()
            continue
        before = text[:match.start()]
        opener = re.search(r"\bnamespace\s+([A-Za-z_][\w:]*)\s*$", before)
        if opener:
            stack.append(opener.group(1).split("::")[-1])
        elif re.search(r"\b(?:namespace|extern\s*\"\")\s*$", before):
            # An anonymous namespace or a linkage block adds no scope of its own to lookup.
            stack.append("")
        else:
            stack.append(None)
    return None if None in stack else [name for name in stack if name]


def using_directives(raw):
    """The namespaces a source opens with using-directives at file scope, and the named namespaces
    that hold the others (a directive in a namespace of the file's own works only inside it, one in
    an anonymous namespace where that namespace is); None when one of them is elsewhere (in a
    function) or not at the start of a line."""
    text = strip(raw)
    found = set()
    inside = set()
    count = 0
    for match in re.finditer(r"^[ \t]*using\s+namespace\s+([\w:]+)\s*;", text, flags=re.M):
        count += 1
        around = enclosing_namespaces(text, match.start())
        if around is None:
            return None
        if around:
            inside.add(around[-1])
        else:
            found.add(match.group(1).lstrip(":"))
    if count != len(re.findall(r"\busing\s+namespace\b", text)):
        return None
    return frozenset(found), frozenset(inside)


def main():
    arguments = sys.argv[1:]
    share_using = arguments[:1] == ["--share-using"]
    if share_using:
        arguments = arguments[1:]
    batch_size = int(arguments[0])
    # Several targets at once (one process instead of one per target): their source lists are
    # separated by "--next", and each list is sorted on its own.
    group = []
    for argument in arguments[1:] + ["--next"]:
        if argument != "--next":
            group.append(argument)
        elif group:
            sort_sources(group, batch_size, share_using)
            group = []


def clash(names, words):
    """Whether a file's local names could meet another file's words: a name in a named namespace
    only counts when the other file mentions that namespace."""
    return any(name in words and (namespace is None or namespace in words) for namespace, name in names)


def sort_sources(sources, batch_size, share_using):
    info = {}
    for path in sources:
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
        # A source that includes another source or a table (.inc, .cpp) may bring in local names
        # this scan does not see: it compiles alone too.
        alone = bool(re.search(r"^\s*#\s*define\b|^\s*#\s*include\s*\"[^\"]*\.(inc|cpp|cc|cxx)\"", raw,
                               flags=re.M))
        opened = frozenset()
        names = set()
        if re.search(r"^\s*using\s+namespace\b", raw, flags=re.M):
            directives = using_directives(raw) if share_using else None
            alone = alone or directives is None
            if directives is not None:
                opened, inside = directives
                # A directive inside a namespace acts as a name of that namespace: it matters only
                # to a file that mentions the namespace.
                names |= {(namespace, namespace) for namespace in inside}
        text = strip(raw)
        names |= local_names(text)
        info[path] = (alone, names, set(IDENT.findall(text)), opened)
    batches = []  # lists of paths
    assignment = {}
    for path in sources:
        alone, names, words, opened = info[path]
        if alone:
            continue
        for number, batch in enumerate(batches):
            if len(batch) >= batch_size:
                continue
            if any(info[other][3] != opened for other in batch):
                continue
            if any(clash(names, info[other][2]) or clash(info[other][1], words) for other in batch):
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
