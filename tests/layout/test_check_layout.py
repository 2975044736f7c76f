#!/usr/bin/env python3
"""The layout checks find a planted bare include, a planted numbered channel type, includes
between core libraries that may not include each other and includes running up or across the
layers of app/, accept the allowed forms, and pass on the project's own tree."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "check_layout.py")


def run(root):
    result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    return result.returncode, result.stdout


class CheckLayout(unittest.TestCase):
    def plant(self, files):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        for path, text in files.items():
            full = os.path.join(folder.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        return folder.name

    def test_the_tree_passes(self):
        code, out = run(ROOT)
        self.assertEqual(code, 0, out)

    def test_planted_faults_fail(self):
        cases = [
            ("bare include of another folder's core header",
             {"core/model/views/DataView.h": "", "core/store/rows/Row.cpp": '#include "DataView.h"\n'},
             'core/store/rows/Row.cpp:1: bare include "DataView.h": write "model/views/DataView.h"'),
            ("bare include from a test",
             {"core/model/views/DataView.h": "", "tests/core/model/test_X.cpp": '\n#include "DataView.h"\n'},
             'tests/core/model/test_X.cpp:2: bare include "DataView.h"'),
            ("numbered channel type",
             {"core/import/aim/Table.cpp": "auto t = Channel::Type(105);\n"},
             "core/import/aim/Table.cpp:1: Channel::Type(105)"),
            ("numbered channel type by cast",
             {"app/widgets/W.cpp": "x;\ny = static_cast<Channel::Type>( 7 );\n"},
             "app/widgets/W.cpp:2: static_cast<Channel::Type>( 7 )"),
            ("core library including one it may not",
             {"core/import/aim/Table.h": "", "core/store/rows/Row.cpp": '#include "import/aim/Table.h"\n'},
             'core/store/rows/Row.cpp:1: include "import/aim/Table.h": core/store does not include core/import'),
            ("internal header from outside its folder",
             {"core/store/engine/internal/Cache.h": "", "core/store/rows/Row.cpp": '#include "store/engine/internal/Cache.h"\n'},
             'core/store/rows/Row.cpp:1: include "store/engine/internal/Cache.h": an internal header of another folder'),
            ("core library without rules",
             {"core/gadgets/G.cpp": ""},
             "core/gadgets: library without include rules"),
            ("app folder including a higher layer",
             {"app/application/A.h": "", "app/cloud/Button.cpp": '#include "cloud/Button.h"\n#include "application/A.h"\n'},
             'app/cloud/Button.cpp:2: include "application/A.h" runs up: app/cloud (layer 2)'),
            ("app folder including one of its own layer",
             {"app/cloud/C.h": "", "app/setup/S.cpp": '#include "cloud/C.h"\n'},
             'app/setup/S.cpp:1: include "cloud/C.h" runs across'),
            ("app folder in no layer",
             {"app/gadgets/G.cpp": ""},
             "app/gadgets: folder in no layer"),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                code, out = run(self.plant(files))
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_allowed_forms_pass(self):
        root = self.plant({
            "core/model/views/DataView.h": "",
            "core/model/views/DataView.cpp": '#include "DataView.h"\n',  # own folder
            "core/model/views/Other.cpp": '#include "model/views/DataView.h"\n',
            "tests/core/model/test_X.cpp": '#include "TestSupport.h"\n',  # no core header
            "core/model/channels/ChannelTypeCatalogue.cpp": "Channel::Type(105)\n",
            "core/import/aim/Table.cpp": "Channel::Type(id); Channel::TYPE_SPEED;\n",
            # app folders include lower layers and themselves; a core folder of an app folder's
            # name is no app include.
            "app/settings/S.h": "",
            "app/cloud/C.h": "",
            "core/cloud/sync/Store.h": "",
            "app/application/A.cpp": '#include "cloud/C.h"\n#include "settings/S.h"\n',
            "app/settings/S.cpp": '#include "settings/S.h"\n#include "cloud/sync/Store.h"\n',
            "app/main.cpp": '#include "application/A.h"\n',
            # core libraries include those below them; an internal header within its folder, and
            # from a test; the Dramo channel table from devices.
            "core/store/engine/internal/Cache.h": "",
            "core/store/engine/Engine.cpp": '#include "store/engine/internal/Cache.h"\n#include "model/views/DataView.h"\n',
            "tests/core/store/test_Cache.cpp": '#include "store/engine/internal/Cache.h"\n',
            "core/import/channels/DramoChannels.h": "",
            "core/devices/dramo/Setup.cpp": '#include "import/channels/DramoChannels.h"\n',
        })
        code, out = run(root)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
