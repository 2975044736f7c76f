// Writes synthetic labelled examples of the auto-sync training (AutosyncExamples.h) and their
// labelled data file:
//
//   pellwick-synthetic-examples <folder> <seed>:<video s>:<offset s>:<run start s>:<run s> ...
//
// Each example goes to "example<seed>.mp4" and "example<seed>.jyx" in the folder (which must
// exist), and its line to "labels.tsv" there.

#include "AutosyncExamples.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

// Exits 0 when all files are written, 1 on bad arguments and 2 when a file cannot be written.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList const arguments = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (arguments.size() < 2) {
        err << "Usage: pellwick-synthetic-examples <folder> <seed>:<video s>:<offset s>:<run start s>:<run s> ..."
            << Qt::endl;
        return 1;
    }
    QDir const folder(arguments[0]);
    QStringList lines;
    for (QString const& example : arguments.mid(1)) {
        QStringList const fields = example.split(QLatin1Char(':'));
        // Turns false at the first bad field and stops the later conversions, which would
        // otherwise overwrite it with their own success.
        bool ok = fields.size() == 5;
        pellwick::test::SyntheticExampleSpec spec;
        if (ok)
            spec.seed = fields[0].toUInt(&ok);
        // In the order of fields 1 to 4: 7:60:2.5:10:40 gives seed 7, videoSeconds 60, offset 2.5,
        // runStart 10 and runSeconds 40.
        double* const values[] = {&spec.videoSeconds, &spec.offset, &spec.runStart, &spec.runSeconds};
        for (int i = 0; ok && i < 4; ++i)
            *values[i] = fields[i + 1].toDouble(&ok);
        if (!ok) {
            // Examples before this one are already on disk, but labels.tsv has not been touched.
            err << "Not an example: " << example << Qt::endl;
            return 1;
        }
        // Named by the seed alone, so two examples with one seed would share their file names.
        QString const name = QStringLiteral("example%1").arg(spec.seed);
        QString const error = pellwick::test::writeSyntheticExample(folder.path(), name, spec);
        if (!error.isEmpty()) {
            err << "Could not write " << name << ": " << error << Qt::endl;
            return 2;
        }
        lines.append(pellwick::test::labelledLine(name + QStringLiteral(".mp4"), name + QStringLiteral(".jyx"),
                                                  spec.offset));
    }
    QFile labels(folder.filePath(QStringLiteral("labels.tsv")));
    // Replaces an earlier run's labels; the flush makes an error that buffering held back, such as
    // a full disk, count here.
    if (!labels.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
        || labels.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0 || !labels.flush()) {
        err << "Could not write " << labels.fileName() << Qt::endl;
        return 2;
    }
    return 0;
}
