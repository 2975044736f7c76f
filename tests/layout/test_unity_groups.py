#!/usr/bin/env python3
"""Unity batches never put together two sources whose file-local names could meet, and a source
that defines macros or opens a namespace with a using-directive compiles alone."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "unity_groups.py")

PLAIN = "#include <QString>\nint Plain::size() const { return 1; }\n"


def batches(sources, batch_size=16):
    """Writes the sources to a temporary folder and returns {name: batch or None}."""
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for name, text in sources:
            path = os.path.join(folder, name)
            with open(path, "w") as f:
                f.write(text)
            paths.append(path)
        out = subprocess.run([sys.executable, SCRIPT, str(batch_size)] + paths, capture_output=True,
                             text=True, check=True).stdout
    result = {}
    for line in out.splitlines():
        path, group = line.rsplit("|", 1)
        result[os.path.basename(path)] = int(group) if group else None
    return result


class UnityGroups(unittest.TestCase):
    def test_sources_that_could_clash_stay_apart(self):
        cases = [
            ("same helper in anonymous namespaces",
             "namespace {\nQString const RECORD_NAME = \"a\";\n}\n",
             "namespace {\nQString const RECORD_NAME = \"b\";\n}\n"),
            ("static function of one name",
             "static int helper(int x) { return x; }\n",
             "static double helper(double x) { return x; }\n"),
            ("local name used by the other file",
             "namespace {\nconstexpr double NaN = 0.0 / 0.0;\n}\n",
             "double f() { return NaN; }\n"),
            ("local type in a named namespace's anonymous one",
             "namespace store { namespace {\nstruct Cursor { int row; };\n} }\n",
             "namespace store { using Cursor = int; }\n"),
            ("local class template",
             "namespace {\ntemplate <typename T>\nclass Holder { T value; };\n}\n",
             "namespace {\ntemplate <typename T>\nstruct Holder;\n}\n"),
        ]
        for title, first, second in cases:
            with self.subTest(title):
                got = batches([("a.cpp", first), ("b.cpp", second), ("c.cpp", PLAIN), ("d.cpp", PLAIN)])
                self.assertIsNotNone(got["c.cpp"], got)
                self.assertNotEqual(got["a.cpp"], got["b.cpp"], got)

    def test_names_in_comments_strings_and_functions_do_not_count(self):
        first = ("namespace {\n// helper\nint local() { int helper = 1; return helper; }\n}\n"
                 "QString url() { return \"http://helper\"; } int g() { return local(); }\n")
        second = "int helper(); // \"local\" in a comment\nint h() { return helper(); }\n"
        got = batches([("a.cpp", first), ("b.cpp", second)])
        self.assertIsNotNone(got["a.cpp"], got)
        self.assertEqual(got["a.cpp"], got["b.cpp"])

    def test_macros_and_using_directives_compile_alone(self):
        for title, text in [("macro", "#define CHECK(x) x\nint f() { return CHECK(1); }\n"),
                            ("using-directive", "using namespace std;\nint f() { return 1; }\n")]:
            with self.subTest(title):
                got = batches([("a.cpp", text), ("b.cpp", PLAIN), ("c.cpp", PLAIN)])
                self.assertIsNone(got["a.cpp"], got)
                self.assertEqual(got["b.cpp"], got["c.cpp"])

    def test_batches_hold_at_most_the_batch_size(self):
        got = batches([("%d.cpp" % i, PLAIN) for i in range(7)], batch_size=3)
        sizes = {}
        for group in got.values():
            sizes[group] = sizes.get(group, 0) + 1
        self.assertEqual(sorted(sizes.values()), [1, 3, 3])
        # A batch of one gains nothing: that source compiles on its own.
        self.assertIn(None, sizes)


if __name__ == "__main__":
    unittest.main()
