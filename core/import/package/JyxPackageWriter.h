#pragma once
// Writes whole session packages: the magic, the version and the body of the objects' summed
// packages (runs and laps give theirs, see JyxExportableObject.h).
//
// Two repairs happen on the way, neither of which changes the format:
// - a track layout without a track writes no record, so it is left out (and a run refers to no
//   layout then);
// - laps keep their place and their name in their run: a reader lays a run's laps end to end
//   and stretches the last one to the end of the data, so every lap of the run that is not
//   written comes as a hidden lap with its split times, type and full-lap flag (no tags), and
//   data after the run's last lap as one more hidden lap. Each written lap then lies over its
//   own samples, keeps its number, and out and in laps keep their names.
//
// writeFile goes through QSaveFile: the target appears only once everything is written, and a
// failed or stopped export leaves no file behind and an existing file as it was. It tells its
// progress by the bytes written against those the runs' series will take (read from each
// series' stored header, not from the series), a thousandth at a time; the progress stops the
// export by throwing.

#include "model/foundation/JyxExportableObject.h"

#include <QList>
#include <QString>

#include <functional>

class JyxDataStream;

class JyxPackageWriter
{
public:
    // The summed package of the objects, repaired as described above.
    static ExportablePackage makePackage(QList<JyxReference<JyxExportableObject>> const& objects);
    // Magic, version and body of the package.
    static void writePackage(ExportablePackage const& package, JyxDataStream& stream);
    // How far an export has come, a fraction from 0 to 1 (1 once the file is whole); throws to
    // stop it.
    using Progress = std::function<void(double)>;
    // Writes the package file of the objects; throws DataException when the file cannot be
    // written (an existing file then stays untouched), and what the progress throws.
    static void writeFile(QString const& fileName, QList<JyxReference<JyxExportableObject>> const& objects,
        Progress const& progress = Progress());
};
