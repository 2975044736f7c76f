#pragma once
// The program's scratch folder, "Temp" in the data folder: its own to empty, unlike whatever a
// symbolic link in its place points to. A user may put a link there (to keep temporaries on a
// larger disk), and a restore or sync tool may bring one back; what it points to is the user's.
// So "Temp" is only ever used, or emptied, as a plain folder: a link in its place is removed as a
// link (what it points to stays as it is, with a warning that names it) and a folder made anew.
// Links inside the folder are removed as links too, never followed.
//
// Any thread; the single-instance lock keeps two programs from emptying one folder.

#include <QString>

extern QString const SCRATCH_FOLDER_NAME; // "Temp"

// Makes `path` a plain folder when it is not one: a link there (to a folder, a file or nothing)
// is removed first; the folders above are made when missing. False when `path` is still no plain
// folder after that (a file in its place is left alone).
bool ensureScratchFolder(QString const& path);

// Empties the scratch folder: a plain folder is removed with everything in it, a link as a
// link, and a plain folder made again. True when `path` is then an empty plain folder; what
// stays in it is warned of in the log, with the entry that could not be removed and why.
bool renewScratchFolder(QString const& path);

// Why no folder could be made in the scratch folder `path`, in the program's words, naming the
// folder and the system's `reason` (QTemporaryDir::errorString()): "I could not make a folder in
// '%1': %2."
QString folderNotMadeIn(QString const& path, QString const& reason);
