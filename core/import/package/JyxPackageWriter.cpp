#include "import/package/JyxPackageWriter.h"

#include "import/package/JyxParser.h"

#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/foundation/TimeConstants.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <algorithm>

namespace {

QString tr(char const* text)
{
    return QCoreApplication::translate("QObject", text);
}

// The longest split time a reader keeps (24 hours); longer stand-in stretches are cut in pieces.
constexpr qint64 MAX_SPLIT_TIME = 86400LL * 1000000000LL;

// A hidden lap record that covers a stretch of a run whose laps are not written.
class StandInLap : public JyxExportableObject
{
public:
    StandInLap(int runId, qint64 duration)
        : m_runId(runId)
        , m_duration(duration)
    {
    }

    void writeToStream(JyxDataStream& stream) override
    {
        QList<qint64> splits;
        for (qint64 left = m_duration; left > 0; left -= std::min(left, MAX_SPLIT_TIME))
            splits.append(std::min(left, MAX_SPLIT_TIME));
        stream << qint32(m_runId) << qint32(splits.size());
        for (qint64 split : qAsConst(splits))
            stream << split;
        stream << SqliteStore::formatLapType(Lap::NORMAL_LAP) << false << true << qint32(0);
    }

private:
    int m_runId;
    qint64 m_duration;
};

} // namespace

ExportablePackage JyxPackageWriter::makePackage(QList<JyxReference<JyxExportableObject>> const& objects)
{
    ExportablePackage summed;
    for (JyxReference<JyxExportableObject> const& object : objects) {
        if (object)
            summed += object->getExportablePackage();
    }

    ExportablePackage package;
    for (ExportablePackage::Type type : JyxExportableObject::EXPORT_TYPE_ORDER) {
        if (type == ExportablePackage::LAP)
            continue;
        QMap<int, JyxReference<JyxExportableObject>> const entries = summed.getExportables(type);
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (type == ExportablePackage::TRACK_LAYOUT) {
                JyxReference<TrackLayout> const layout(it.value());
                if (layout && !layout->getTrack())
                    continue;
            }
            package.addExportable(it.key(), it.value(), type);
        }
    }

    // Laps of each run in the run's own order, with stand-ins for what lies between them.
    QMap<int, QList<JyxReference<Lap>>> lapsByRun;
    QMap<int, JyxReference<Run>> runs;
    for (JyxReference<JyxExportableObject> const& entry : summed.getExportables(ExportablePackage::LAP)) {
        JyxReference<Lap> const lap(entry);
        JyxReference<Run> const run = lap ? lap->getRun() : JyxReference<Run>();
        if (!run)
            continue;
        lapsByRun[run->getId()].append(lap);
        runs.insert(run->getId(), run);
    }
    int key = 0;
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        JyxReference<Run> const run = it.value();
        QList<JyxReference<Lap>> const& chosen = lapsByRun[it.key()];
        qint64 covered = 0;
        for (JyxReference<Lap> const& lap : run->getLaps()) {
            if (!chosen.contains(lap))
                continue;
            qint64 const start = run->getLapStartInRun(lap);
            if (start != TD_INVALID && start > covered)
                package.addExportable(key++,
                    JyxReference<JyxExportableObject>(new StandInLap(run->getId(), start - covered)),
                    ExportablePackage::LAP);
            package.addExportable(key++, lap, ExportablePackage::LAP);
            if (start != TD_INVALID)
                covered = start + lap->getLapTime();
        }
    }
    return package;
}

void JyxPackageWriter::writePackage(ExportablePackage const& package, JyxDataStream& stream)
{
    stream << JyxParser::MAGIC << qint32(JyxParser::VERSION);
    JyxExportableObject::exportPackageToStream(package, stream);
}

void JyxPackageWriter::writeFile(QString const& fileName, QList<JyxReference<JyxExportableObject>> const& objects)
{
    ExportablePackage const package = makePackage(objects);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw DataException(tr("I could not write the file '%1': %2").arg(fileName, file.errorString()));
    JyxDataStream stream(&file);
    writePackage(package, stream);
    if (stream.status() != QDataStream::Ok || !file.commit())
        throw DataException(tr("I could not write the file '%1': %2").arg(fileName, file.errorString()));
}
