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
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <memory>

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

// Passes what is written on to the file and tells the progress by the bytes written against an
// estimate of the whole, a thousandth at a time and below 1 until the file is done.
class ProgressDevice : public QIODevice
{
public:
    ProgressDevice(QIODevice& target, qint64 expected, JyxPackageWriter::Progress const& progress)
        : m_target(target)
        , m_expected(std::max<qint64>(expected, 1))
        , m_progress(progress)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(char const* data, qint64 size) override
    {
        qint64 const written = m_target.write(data, size);
        if (written > 0) {
            m_written += written;
            int const step = int(std::min<qint64>(m_written * 1000 / m_expected, 999));
            if (step > m_step) {
                m_step = step;
                m_progress(step / 1000.0);
            }
        }
        return written;
    }

private:
    QIODevice& m_target;
    qint64 m_expected;
    JyxPackageWriter::Progress const& m_progress;
    qint64 m_written = 0;
    int m_step = 0;
};

// The bytes the runs' series of the package take in the file: each sample's time and value.
qint64 expectedSeriesBytes(ExportablePackage const& package)
{
    qint64 bytes = 0;
    for (JyxReference<JyxExportableObject> const& object : package.getExportables(ExportablePackage::RUN)) {
        JyxReference<Run> const run(object);
        if (!run)
            continue;
        for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
            if (JyxReference<Data> const data = run->getData(channel, false))
                bytes += qint64(data->count()) * 16 + 64;
        }
    }
    return bytes;
}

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

void JyxPackageWriter::writeFile(
    QString const& fileName, QList<JyxReference<JyxExportableObject>> const& objects, Progress const& progress)
{
    if (progress)
        progress(0.0);
    ExportablePackage const package = makePackage(objects);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw DataException(tr("I could not write the file '%1': %2").arg(fileName, file.errorString()));
    std::unique_ptr<ProgressDevice> device;
    if (progress)
        device.reset(new ProgressDevice(file, expectedSeriesBytes(package), progress));
    JyxDataStream stream(device ? static_cast<QIODevice*>(device.get()) : &file);
    writePackage(package, stream);
    if (stream.status() != QDataStream::Ok || !file.commit())
        throw DataException(tr("I could not write the file '%1': %2").arg(fileName, file.errorString()));
    if (progress)
        progress(1.0);
}
