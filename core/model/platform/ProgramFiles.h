#pragma once
// Files and folders that come with the program: an installed program finds them below
// ../share/pellwick, a build tree in its own places beside the program.

#include <QString>
#include <QStringList>

// The first of the paths (each relative to programFolder) that exists, cleaned; the one at
// `fallback` when none does.
QString findBesideProgram(QString const& programFolder, QStringList const& relativePaths, int fallback = 0);
