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
// failed export leaves an existing file as it was.

#include "model/foundation/JyxExportableObject.h"

#include <QList>
#include <QString>

class JyxDataStream;

class JyxPackageWriter
{
public:
    // The summed package of the objects, repaired as described above.
    static ExportablePackage makePackage(QList<JyxReference<JyxExportableObject>> const& objects);
    // Magic, version and body of the package.
    static void writePackage(ExportablePackage const& package, JyxDataStream& stream);
    // Writes the package file of the objects; throws DataException when the file cannot be
    // written (an existing file then stays untouched).
    static void writeFile(QString const& fileName, QList<JyxReference<JyxExportableObject>> const& objects);
};
