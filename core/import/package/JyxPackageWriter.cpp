#include "import/package/JyxPackageWriter.h"

#include "import/framework/ImportTexts.h"
#include "import/package/JyxParser.h"

#include "model/entities/Lap.h"
#include "model/entities/LastSample.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace {

// The longest split time a reader keeps (24 hours); longer stand-in stretches are cut in pieces.
constexpr qint64 MAX_SPLIT_TIME = 86400LL * 1000000000LL;

// A hidden lap record in the place of a lap that is not written, or of the data after a run's
// last lap. It has the split times, type and full-lap flag of the lap it stands for (a reader
// numbers the laps, names out and in laps and lines up sectors as in the run written), no tags.
class StandInLap : public JyxExportableObject
{
public:
    StandInLap(int runId, QList<qint64> splitTimes, Lap::Type type, bool fullLap)
        : m_runId(runId)
        , m_splitTimes(std::move(splitTimes))
        , m_type(type)
        , m_fullLap(fullLap)
    {
    }

    void writeToStream(JyxDataStream& stream) override
    {
        QList<qint64> pieces;
        for (qint64 const split : qAsConst(m_splitTimes)) {
            qint64 left = split;
            do {
                pieces.append(std::min(left, MAX_SPLIT_TIME));
                left -= pieces.constLast();
            } while (left > 0);
        }
        stream << qint32(m_runId) << qint32(pieces.size());
        for (qint64 const piece : qAsConst(pieces))
            stream << piece;
        stream << SqliteStore::formatLapType(m_type) << m_fullLap << true << qint32(0);
    }

private:
    int m_runId;
    QList<qint64> m_splitTimes;
    Lap::Type m_type;
    bool m_fullLap;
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

    // Every lap of each run in the run's own order: the chosen ones, and a stand-in for each of
    // the others and for the data after the last lap, so that a reader, which lays laps end to
    // end and stretches the last one to the end of the data, finds each chosen lap where it was.
    QMap<int, QSet<Lap const*>> chosenByRun;
    QMap<int, JyxReference<Run>> runs;
    for (JyxReference<JyxExportableObject> const& entry : summed.getExportables(ExportablePackage::LAP)) {
        JyxReference<Lap> const lap(entry);
        JyxReference<Run> const run = lap ? lap->getRun() : JyxReference<Run>();
        if (!run)
            continue;
        chosenByRun[run->getId()].insert(lap.data());
        runs.insert(run->getId(), run);
    }
    int key = 0;
    auto addLap = [&package, &key](JyxReference<JyxExportableObject> const& lap) {
        package.addExportable(key++, lap, ExportablePackage::LAP);
    };
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        JyxReference<Run> const& run = it.value();
        QSet<Lap const*> const& chosen = chosenByRun[it.key()];
        qint64 lapsEnd = 0;
        for (JyxReference<Lap> const& lap : run->getLaps()) {
            lapsEnd += lap->getLapTime();
            if (chosen.contains(lap.data()))
                addLap(lap);
            else
                addLap(JyxReference<JyxExportableObject>(
                    new StandInLap(it.key(), lap->getSplitTimes(), lap->getLapType(), lap->isFullLap())));
        }
        qint64 const dataEnd = lastSampleTime(*run);
        if (dataEnd > lapsEnd)
            addLap(JyxReference<JyxExportableObject>(
                new StandInLap(it.key(), {dataEnd - lapsEnd}, Lap::NORMAL_LAP, false)));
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
