#!/usr/bin/env python3
"""Layout checks of the source tree, run by the tests.

  - Includes of project headers are rooted at core/ or app/ ("model/views/DataView.h"): a bare
    name ("DataView.h") is allowed only for a header of the including file's own folder or for
    a header that is no core or app header at all (the test support headers).
  - Channel types are named by their enumerators: Channel::Type(<number>) appears only in the
    channel-type catalogue.
  - Each library of core/ includes only the libraries core/README.md allows it, and nothing
    outside a library includes its internal/ folders (tests aside).
  - The folders of app/ are layers (app/README.md): a file of an app/ folder includes only
    folders of lower layers besides its own; every app/ folder has a layer.

Usage: check_layout.py [ROOT]   (ROOT defaults to the checkout this script lies in)
Prints one line per finding and exits with 1 when there is any.
"""

import os
import re
import sys

SOURCE_FOLDERS = ("core", "app", "tests", "bench")
HEADER_FOLDERS = ("core", "app")
EXTENSIONS = (".h", ".cpp", ".inc")
# The catalogue defines the types by number; nothing else may.
CATALOGUE = ("core/model/channels/ChannelTypeCatalogue.cpp", "core/model/channels/ChannelTypeCatalogueData.inc",
             "core/model/channels/ChannelTypeEnumerators.inc")

# The libraries of core/ and what each may include besides itself, as core/README.md gives them,
# with the single headers allowed beyond that.
CORE_INCLUDES = {
    "model": (),
    "autosync": ("model",),
    "devices": ("model",),
    "store": ("model",),
    "import": ("model", "store", "devices"),
    "cloud": ("model", "store", "import"),
}
CORE_SINGLE_HEADERS = {"devices": ("import/channels/DramoChannels.h",)}

# The layers of app/, lowest first, as app/README.md gives them.
APP_LAYERS = (
    ("settings", "translations", "widgets"),
    ("devices", "diagnostics", "state", "trackdatabase"),
    ("cloud", "setup"),
    ("application",),
    ("plots", "tools", "update"),
    ("startup", "video"),
    ("windows",),
)
APP_LAYER = {folder: rank for rank, folders in enumerate(APP_LAYERS) for folder in folders}

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"/]+)"', re.MULTILINE)
TYPE_LITERAL = re.compile(r"(?:Channel::Type|static_cast<\s*Channel::Type\s*>)\(\s*(?:0[xX][0-9a-fA-F]+|\d+)\s*\)")
ROOTED_INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"(([^"/]+)/[^"]+)"', re.MULTILINE)
SKIPPED_DIRS = re.compile(r"^(build|build-.*|data)$")


def source_files(root, folders):
    for folder in folders:
        top = os.path.join(root, folder)
        for directory, dirs, files in os.walk(top):
            dirs[:] = [d for d in dirs if not SKIPPED_DIRS.match(d) and not d.startswith(".")]
            for name in files:
                if name.endswith(EXTENSIONS):
                    yield os.path.join(directory, name)


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def subfolders(folder):
    """The folders right below `folder` that hold sources (none when it does not exist)."""
    if not os.path.isdir(folder):
        return []
    return sorted(d for d in os.listdir(folder)
                  if os.path.isdir(os.path.join(folder, d)) and not SKIPPED_DIRS.match(d) and not d.startswith("."))


def check_core_libraries(root):
    """Findings of includes between the libraries of core/ that core/README.md does not allow, and
    of internal/ headers included from outside their library."""
    core = os.path.join(root, "core")
    findings = ["core/%s: library without include rules: give it its rules in core/README.md and "
                "scripts/check_layout.py" % library for library in subfolders(core) if library not in CORE_INCLUDES]
    for path in sorted(source_files(root, ("core", "app"))):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        top, own = rel.split("/")[:2]
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in ROOTED_INCLUDE.finditer(text):
            name, library = match.group(1), match.group(2)
            if not os.path.isfile(os.path.join(core, name)):
                continue
            where = "%s:%d" % (rel, line_of(text, match.start()))
            if "/internal/" in name and not rel.startswith("core/" + name.split("/internal/")[0] + "/"):
                findings.append('%s: include "%s": an internal header of another folder' % (where, name))
            if top != "core" or library == own or own not in CORE_INCLUDES or library not in CORE_INCLUDES:
                continue
            if library not in CORE_INCLUDES[own] and name not in CORE_SINGLE_HEADERS.get(own, ()):
                findings.append('%s: include "%s": core/%s does not include core/%s' % (where, name, own, library))
    return findings


def check_app_layers(root):
    """Findings of includes that run up or across the layers of app/."""
    app = os.path.join(root, "app")
    folders = subfolders(app)
    findings = ["app/%s: folder in no layer: give it one in app/README.md and scripts/check_layout.py" % folder
                for folder in folders if folder not in APP_LAYER]
    for path in sorted(source_files(root, ["app/" + folder for folder in folders if folder in APP_LAYER])):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        own = rel.split("/")[1]
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in ROOTED_INCLUDE.finditer(text):
            name, top = match.group(1), match.group(2)
            # core/cloud and core/devices share names with app folders: the file decides.
            if top == own or top not in APP_LAYER or not os.path.isfile(os.path.join(app, name)):
                continue
            if APP_LAYER[top] >= APP_LAYER[own]:
                findings.append('%s:%d: include "%s" runs %s: app/%s (layer %d) includes only lower layers than its own'
                                % (rel, line_of(text, match.start()), name,
                                   "up" if APP_LAYER[top] > APP_LAYER[own] else "across", own, APP_LAYER[own]))
    return findings


def check(root):
    findings = []
    project_headers = {}
    for path in source_files(root, HEADER_FOLDERS):
        if path.endswith(".h"):
            project_headers.setdefault(os.path.basename(path), []).append(path)

    for path in sorted(source_files(root, SOURCE_FOLDERS)):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        directory = os.path.dirname(path)
        for match in INCLUDE.finditer(text):
            name = match.group(1)
            if os.path.exists(os.path.join(directory, name)) or name not in project_headers:
                continue
            where = os.path.relpath(project_headers[name][0], root).replace(os.sep, "/")
            rooted = where.split("/", 1)[1]
            findings.append('%s:%d: bare include "%s": write "%s"' % (rel, line_of(text, match.start()), name, rooted))
        if rel not in CATALOGUE:
            for match in TYPE_LITERAL.finditer(text):
                findings.append("%s:%d: %s: name the type by its TYPE_ enumerator" %
                                (rel, line_of(text, match.start()), match.group(0)))
    return findings + check_core_libraries(root) + check_app_layers(root)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    findings = check(root)
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
