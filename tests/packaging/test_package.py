#!/usr/bin/env python3
"""The Debian package built from this build's programs (build_packages.sh):
    test_package.py <folder of the package> <source folder>
its control fields and files, its desktop entry, and the program extracted from it (never
installed on the machine), started offscreen in a home of its own: it finds its share files below
the extracted tree, creates its store with the sample session and ends cleanly on SIGTERM."""
import os
import re
import signal
import sqlite3
import subprocess
import sys
import tempfile
import unittest

PACKAGE = None
SOURCE = None

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def program_version():
    with open(os.path.join(SOURCE, "core/model/platform/ProgramIdentity.h")) as header:
        return re.search(r"APPLICATION_VERSION = (\d+);", header.read()).group(1)


def dpkg_deb(*arguments):
    return subprocess.run(["dpkg-deb", *arguments], check=True, capture_output=True, text=True).stdout


def sanitized(program):
    """Whether the program is of the sanitizer build (it loads the sanitizer's runtime)."""
    dynamic = subprocess.run(["readelf", "--dynamic", program], check=True, capture_output=True, text=True).stdout
    return re.search(r"\(NEEDED\).*\[libasan\.so", dynamic) is not None


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.root = os.path.join(cls.folder.name, "root")
        dpkg_deb("-x", PACKAGE, cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_control_fields_name_the_program_its_version_and_its_dependencies(self):
        self.assertEqual(os.path.basename(PACKAGE),
                         "pellwick_%s_%s.deb" % (program_version(), dpkg_deb("-f", PACKAGE, "Architecture").strip()))
        self.assertEqual(dpkg_deb("-f", PACKAGE, "Package").strip(), "pellwick")
        self.assertEqual(dpkg_deb("-f", PACKAGE, "Version").strip(), program_version())
        depends = [d.strip().split(" ")[0] for d in dpkg_deb("-f", PACKAGE, "Depends").split(",")]
        # Computed from the binaries, and what the program starts or loads at run time.
        for needed in ["libqt5widgets5", "libqt5sql5", "pkexec", "libqt5sql5-sqlite"]:
            self.assertIn(needed, depends)
        info = dpkg_deb("-I", PACKAGE)
        for field in ["Maintainer:", "Description:", "Installed-Size:"]:
            self.assertIn(field, info)
        for field in ["Conflicts:", "Breaks:", "Replaces:", "Pre-Depends:"]:
            self.assertNotIn(field, info)

    def test_files_lie_where_the_program_and_the_desktop_look(self):
        listed = {line.split()[-1] for line in dpkg_deb("-c", PACKAGE).splitlines()}
        expected = ["./usr/bin/pellwick", "./usr/bin/pellwick-autosync",
                    "./usr/share/applications/pellwick.desktop",
                    "./usr/share/pellwick/SampleData/sampledata1.jyx", "./usr/share/pellwick/LICENSE.txt"]
        expected += ["./usr/share/icons/hicolor/%dx%d/apps/pellwick.png" % (n, n) for n in ICON_SIZES]
        for path in expected:
            self.assertIn(path, listed)
        self.assertTrue(any(re.match(r"\./usr/share/pellwick/translations/.+\.qm$", p) for p in listed))
        self.assertTrue(any(re.match(r"\./usr/share/pellwick/DriverIcons/.+\.png$", p) for p in listed))
        # Nothing from the build tree or the tests.
        self.assertFalse([p for p in listed if re.search(r"test|bench|/build", p)])
        self.assertTrue(os.access(os.path.join(self.root, "usr/bin/pellwick"), os.X_OK))

    def test_lintian_finds_no_error(self):
        # What Debian's checks say of the package. The test's package is compressed with zstd for
        # speed, which this lintian cannot open: it checks the same files packed again with gzip.
        # No error, and no warning but the one the sanitizer build's shared libraries bring (the
        # ldconfig calls of their install scripts), which a release package has not. No hardening
        # tag either (info tags, shown with --display-info): the release's programs are built
        # with Debian's hardening flags (cmake/Hardening.cmake). A sanitizer build's are not, and
        # cannot fortify their calls unoptimised: its package is no release and has the tags.
        package = os.path.join(self.folder.name, "lintian", os.path.basename(PACKAGE))
        tree = os.path.join(self.folder.name, "lintian", "tree")
        os.makedirs(os.path.dirname(tree))
        dpkg_deb("-R", PACKAGE, tree)
        dpkg_deb("--root-owner-group", "-Zgzip", "-z1", "-b", tree, package)
        result = subprocess.run(["lintian", "--no-tag-display-limit", "--display-info", package],
                                capture_output=True, text=True)
        tags = [line for line in result.stdout.splitlines() if re.match(r"[EWI]: ", line)]
        self.assertFalse([t for t in tags if t.startswith("E: ")], result.stdout + result.stderr)
        explained = []
        if os.path.isdir(os.path.join(self.root, "usr/lib/pellwick")):
            explained.append("maintscript-calls-ldconfig")
        if sanitized(os.path.join(self.root, "usr/bin/pellwick")):
            explained += ["hardening-no-fortify-functions", "hardening-no-bindnow"]
        checked = [t for t in tags if t.startswith("W: ") or re.search(r" hardening-\S+", t)]
        unexplained = [t for t in checked if not any(" %s " % tag in t + " " for tag in explained)]
        self.assertFalse(unexplained, result.stdout)

    def test_documents_lie_where_debian_looks(self):
        listed = {line.split()[-1] for line in dpkg_deb("-c", PACKAGE).splitlines()}
        for path in ["./usr/share/doc/pellwick/copyright", "./usr/share/doc/pellwick/changelog.gz",
                     "./usr/share/man/man1/pellwick.1.gz", "./usr/share/man/man1/pellwick-autosync.1.gz"]:
            self.assertIn(path, listed)
        self.assertEqual(dpkg_deb("-f", PACKAGE, "Recommends").strip(), "bluez, xdg-utils")
        # The program's own code under the GPL, and a stanza for each library compiled into it.
        with open(os.path.join(self.root, "usr/share/doc/pellwick/copyright")) as text:
            copyright = text.read()
        self.assertRegex(copyright, r"Files: \*\nCopyright: [^\n]+\nLicense: GPL-3\+\n")
        for program in ["pellwick", "pellwick-autosync"]:
            licences = re.search(r"Files: usr/bin/%s\n(?:.+\n)*?License: (.+)\n" % program, copyright).group(1)
            for licence in ["GPL-3+", "BSD-3-Clause-tiny-dnn", "BSD-3-Clause-cereal", "Zlib-base64",
                            "public-domain-stb or Expat"]:
                self.assertIn(licence, licences, program)
        for licence in ["GPL-3+", "BSD-3-Clause-tiny-dnn", "BSD-3-Clause-cereal", "Zlib-base64",
                        "public-domain-stb", "Expat"]:
            self.assertIn("\nLicense: %s\n " % licence, copyright)
        self.assertNotIn("Pellwick-agreement", copyright)

    def test_desktop_entry_is_valid_and_starts_the_program(self):
        entry = os.path.join(self.root, "usr/share/applications/pellwick.desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "")
        with open(entry) as text:
            lines = text.read().splitlines()
        for line in ["Exec=pellwick", "Icon=pellwick", "Type=Application"]:
            self.assertIn(line, lines)
        for key in ["Name=", "GenericName=", "Comment=", "Categories="]:
            self.assertTrue(any(line.startswith(key) and len(line) > len(key) for line in lines), key)

    def test_extracted_program_starts_with_the_sample_session_and_ends_on_sigterm(self):
        home = os.path.join(self.folder.name, "home")
        config = os.path.join(home, ".config/Pellwick")
        os.makedirs(config)
        with open(os.path.join(config, "Pellwick.conf"), "w") as settings:
            # The agreement accepted; an update service on a closed loopback port, should the
            # build look for one.
            settings.write("[EDITION_5]\nJyxSettingsVersion=2\nAgreedEulaVersion=1\n"
                           "UpdateService=http://127.0.0.1:9\n")
        environment = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen",
                           XDG_DATA_HOME=os.path.join(home, ".local/share"),
                           XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=home,
                           TMPDIR=home)
        environment.pop("LD_LIBRARY_PATH", None)
        program = os.path.join(self.root, "usr/bin/pellwick")
        process = subprocess.Popen([program], env=environment, cwd=home, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        errors = []
        try:
            # The window shows once the store holds the sample session.
            for line in process.stderr:
                errors.append(line)
                if "Main window shown" in line:
                    break
            self.assertIn("Main window shown", "".join(errors), "".join(errors))
            process.send_signal(signal.SIGTERM)
            errors += process.stderr.readlines()
            self.assertEqual(process.wait(timeout=300), 0, "".join(errors))
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        output = "".join(errors)
        for report in ["AddressSanitizer", "LeakSanitizer", "runtime error:"]:
            self.assertNotIn(report, output)
        # Its share files were found below the extracted tree: the translation here, the sample
        # session below.
        self.assertNotIn("Could not find Jyx English language file", output)

        store = os.path.join(home, ".local/share/Pellwick/Pellwick/E5-qjstore-guest.jyxdb")
        self.assertTrue(os.path.isfile(store), output)
        connection = sqlite3.connect("file:%s?mode=ro" % store, uri=True)
        try:
            names = [row[0] for row in connection.execute("SELECT name FROM runs")]
        finally:
            connection.close()
        self.assertEqual(names, ["sampledata1"])


if __name__ == "__main__":
    packages = [name for name in os.listdir(sys.argv[1]) if name.endswith(".deb")]
    if len(packages) != 1:
        sys.exit("Expected one package in %s, found %s" % (sys.argv[1], packages))
    PACKAGE, SOURCE = os.path.join(sys.argv[1], packages[0]), sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
