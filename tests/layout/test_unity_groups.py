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


def batches(sources, batch_size=16, options=()):
    """Writes the sources to a temporary folder and returns {name: batch or None}."""
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for name, text in sources:
            path = os.path.join(folder, name)
            with open(path, "w") as f:
                f.write(text)
            paths.append(path)
        out = subprocess.run([sys.executable, SCRIPT] + list(options) + [str(batch_size)] + paths, capture_output=True,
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

    def test_shared_using_directives_batch_only_with_the_same_ones(self):
        test = "using namespace pellwick::test;\n"
        sources = [("a.cpp", "#include <QString>\n" + test + "int f() { return 1; }\n"),
                   ("b.cpp", test + "int g() { return 2; }\n"),
                   ("c.cpp", "using namespace std;\n" + test + "int h() { return 3; }\n"),
                   ("d.cpp", "namespace x {\nusing namespace std;\n}\n" + test),
                   ("e.cpp", PLAIN), ("f.cpp", PLAIN),
                   ("g.cpp", test + "int k() { return x::size(); }\n"),
                   ("h.cpp", "void f() {\n    using namespace std;\n}\n" + test),
                   ("i.cpp", "namespace i_test {\nnamespace {\nusing namespace std;\n}\n}\n" + test),
                   ("j.cpp", "namespace {\nusing namespace std;\n}\n" + test)]
        got = batches(sources, options=["--share-using"])
        self.assertIsNotNone(got["a.cpp"], got)
        self.assertEqual(got["a.cpp"], got["b.cpp"])
        # Another set of namespaces: never with those files.
        self.assertNotIn(got["c.cpp"], (got["a.cpp"], got["e.cpp"]))
        # A directive inside a namespace of the file's own acts there only: the file shares a batch
        # with the same file-scope directives, but not with a file that uses that namespace.
        self.assertEqual(got["d.cpp"], got["a.cpp"])
        self.assertNotEqual(got["g.cpp"], got["d.cpp"])
        # An anonymous namespace hands a directive on to the namespace around it: the file's own
        # one, or the file scope.
        self.assertEqual(got["i.cpp"], got["a.cpp"])
        self.assertEqual(got["j.cpp"], got["c.cpp"])
        # A directive in a function compiles alone.
        self.assertIsNone(got["h.cpp"], got)
        self.assertEqual(got["e.cpp"], got["f.cpp"])
        self.assertNotEqual(got["a.cpp"], got["e.cpp"])
        # Without the option every file with a using-directive compiles alone.
        got = batches(sources)
        for name in "abcdghij":
            self.assertIsNone(got[name + ".cpp"], got)

    def test_local_names_in_a_namespace_of_the_files_own_meet_only_its_users(self):
        text = "namespace %s {\nnamespace {\nint const ROWS[] = {1};\n}\nint %s() { return ROWS[0]; }\n}\n"
        # Also nested in a namespace the files share: only the innermost one holds the names.
        for outer in ("", "pellwick::test::"):
            with self.subTest(outer=outer):
                got = batches([("a.cpp", text % (outer + "a_test", "f")), ("b.cpp", text % (outer + "b_test", "g")),
                               ("c.cpp", text % (outer + "a_test", "h"))])
                self.assertIsNotNone(got["a.cpp"], got)
                self.assertEqual(got["a.cpp"], got["b.cpp"])
                # The same namespace: its local names meet.
                self.assertNotEqual(got["c.cpp"], got["a.cpp"])

    def test_tests_defined_in_anonymous_namespaces_may_share_a_batch(self):
        text = "namespace {\nTEST(%s, Works) { EXPECT_TRUE(true); }\n}\n"
        got = batches([("a.cpp", text % "First"), ("b.cpp", text % "Second")])
        self.assertIsNotNone(got["a.cpp"], got)
        self.assertEqual(got["a.cpp"], got["b.cpp"])

    def test_sources_that_include_sources_compile_alone(self):
        text = "#include \"Rows.inc\"\nint f() { return 1; }\n"
        got = batches([("a.cpp", text), ("b.cpp", text), ("c.cpp", PLAIN), ("d.cpp", PLAIN)])
        self.assertIsNone(got["a.cpp"], got)
        self.assertIsNone(got["b.cpp"], got)
        self.assertEqual(got["c.cpp"], got["d.cpp"])

    def test_several_targets_are_sorted_apart_in_one_run(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for name in ("a.cpp", "b.cpp", "c.cpp", "d.cpp"):
                paths.append(os.path.join(folder, name))
                with open(paths[-1], "w") as f:
                    f.write(PLAIN)
            out = subprocess.run([sys.executable, SCRIPT, "16", "--next", paths[0], paths[1], "--next",
                                  paths[2], "--next", paths[3]], capture_output=True, text=True,
                                 check=True).stdout
        lines = [line.rsplit("|", 1) for line in out.splitlines()]
        # In the order given; each list has batches of its own (a lone source compiles alone).
        self.assertEqual([os.path.basename(path) for path, _ in lines], ["a.cpp", "b.cpp", "c.cpp", "d.cpp"])
        self.assertEqual([group for _, group in lines], ["0", "0", "", ""])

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
