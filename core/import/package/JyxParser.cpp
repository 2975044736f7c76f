#include "import/package/JyxParser.h"
#include "import/framework/ImportTexts.h"
#include "import/framework/ScratchStoreCloser.h"
#include "import/framework/BackgroundChecksum.h"

#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"
#include "import/framework/ParserRegistry.h"

#include "model/entities/Driver.h"
#include "model/entities/Lap.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/Exception.h"
#include "model/foundation/JyxDataStream.h"
#include "model/storage/StoreTransaction.h"
#include "model/values/Countries.h"
#include "store/engine/SampleData.h"
#include "store/engine/SqliteStore.h"

#include <QCoreApplication>

namespace {

// Every record starts with at least a 32-bit number (an id, or a lap's run id).
constexpr qint64 MIN_RECORD_SIZE = 4;

QString const EXTENSION = QStringLiteral(".jyx");

DataException damaged(QString const& what)
{
    return DataException(tr("This file is damaged: %1").arg(what));
}

// The bytes of the stream's device not read yet; -1 when the device cannot tell.
qint64 bytesLeft(QDataStream const& stream)
{
    QIODevice* const device = stream.device();
    if (!device)
        return -1;
    if (device->isSequential())
        return device->bytesAvailable();
    return device->size() - device->pos();
}

// Reads a section or list count and checks it against what the file still holds: a negative
// count, or more records than the remaining bytes could hold, is damage.
int readCount(QDataStream& stream, QString const& section)
{
    qint32 count = 0;
    stream >> count;
    if (stream.status() == QDataStream::ReadPastEnd)
        throw DataException(QStringLiteral("Read past the end of the stream"), 1);
    if (stream.status() != QDataStream::Ok)
        throw damaged(tr("the %1 section is incomplete.").arg(section));
    if (count < 0)
        throw damaged(tr("the %1 section has a negative count.").arg(section));
    qint64 const left = bytesLeft(stream);
    if (left >= 0 && qint64(count) > left / MIN_RECORD_SIZE)
        throw damaged(tr("the %1 section lists more records than the file holds.").arg(section));
    return count;
}

qint32 readId(QDataStream& stream, QString const& section)
{
    qint32 id = 0;
    stream >> id;
    if (stream.status() != QDataStream::Ok)
        throw damaged(tr("a record of the %1 section is incomplete.").arg(section));
    return id;
}

// Reads the magic and the version into the state; false when the magic is not `magic`.
bool checkMagicAndVersion(QDataStream& stream, JyxParserState& state, QString const& magic)
{
    QString read;
    qint32 version = 0;
    JyxDataStream::readString(stream, read) >> version;
    state.version = version;
    if (stream.status() != QDataStream::Ok || read != magic)
        return false;
    if (version >= 40)
        throw WrongFileVersionException(tr("This file has an invalid version."), false);
    return true;
}

void readTrack(QDataStream& stream, JyxParserState& state, QString const& countryCode)
{
    int const id = readId(stream, tr("track"));
    JyxReference<Track> const track = state.store->newTrack();
    track->readFromStream(stream, state.package, state.version);
    if (track->getCountry() == QLocale::AnyCountry)
        track->setCountry(getCountryFromCode(countryCode));
    track->setOfficial(false);
    state.package.addExportable(id, track, ExportablePackage::TRACK);
}

void readTrackLayout(QDataStream& stream, JyxParserState& state)
{
    int const trackId = readId(stream, tr("track layout"));
    int const id = readId(stream, tr("track layout"));
    JyxReference<Track> const track(state.package.getExportable(trackId, ExportablePackage::TRACK));
    if (!track)
        throw damaged(tr("a track layout belongs to a track the file does not contain."));
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    layout->readFromStream(stream, state.package, state.version);
    state.package.addExportable(id, layout, ExportablePackage::TRACK_LAYOUT);
}

// Reads one section of records that carry their own id: the object is made by `create` and
// entered in the package under its id.
template <class Create>
void readSimpleSection(QDataStream& stream, JyxParserState& state, QString const& section, ExportablePackage::Type type,
    Create&& create)
{
    int const count = readCount(stream, section);
    for (int i = 0; i < count; ++i) {
        int const id = readId(stream, section);
        JyxReference<JyxExportableObject> const object = create();
        object->readFromStream(stream, state.package, state.version);
        state.package.addExportable(id, object, type);
    }
}

} // namespace

QString const JyxParser::MAGIC = QStringLiteral("JyxBinaryFile");
QString const JyxParser::TRACK_MAGIC = QStringLiteral("JyxBinaryTrackFile");

JyxParser::JyxParser(qint64 fileStoreThreshold)
    : m_fileStoreThreshold(fileStoreThreshold)
{
}

JyxReference<Store> JyxParser::newScratchStore() const
{
    return SqliteStore::getStore(true);
}

JyxReference<Store> JyxParser::newFileScratchStore() const
{
    return SqliteStore::getStore(false, importTemporaryFolder());
}

JyxReference<Store> JyxParser::parseFile(QString const& fileName, QList<QString>& sourceFiles,
    QMap<int, JyxReference<Channel>> const&, QMap<QString, QStringList>& warnings,
    QMap<JyxReference<Run>, ParserUnmappedData>&, QObject* progressReceiver, char const* progressMember) const
{
    if (!fileName.endsWith(EXTENSION))
        throw DataException(tr("Filename must end with .jyx."));
    sourceFiles.append(fileName);

    FileWithProgressReport file(fileName, progressReceiver, progressMember);
    bool const opened = file.open(QIODevice::ReadOnly);
    if (!opened)
        throw DataException(tr("I could not open that file. Error code: %1").arg(int(file.error())));

    // The magic and version are checked before any store exists.
    {
        QDataStream check(&file);
        check.setVersion(QDataStream::Qt_5_6);
        JyxParserState throwAway;
        if (!checkMagicAndVersion(check, throwAway, MAGIC))
            throw WrongFileFormatException();
        file.seek(0);
    }
    fileRecognised();
    // Hashed beside the parse, on a thread of its own.
    BackgroundChecksum checksum(fileName);

    JyxDataStream stream(&file);
    JyxParserState state;
    state.store = file.size() < m_fileStoreThreshold ? newScratchStore() : newFileScratchStore();
    ScratchStoreCloser closer(state.store);
    // The scratch store is filled in one transaction: each record written on its own would be
    // committed on its own, every commit writing its pages (and their journal) to the file.
    inStoreTransaction(
        state.store, "JyxParser::parseFile", [&] { readPackage(stream, state, checksum, fileName, warnings); });
    closer.release();
    return state.store;
}

void JyxParser::readPackage(JyxDataStream& stream, JyxParserState& state, BackgroundChecksum& checksum,
    QString const& fileName, QMap<QString, QStringList>& warnings) const
{
    for (JyxReference<Channel> const& channel : state.store->getChannels())
        channel->remove();

    if (!checkMagicAndVersion(stream, state, MAGIC))
        throw WrongFileFormatException();

    JyxReference<Store> const& store = state.store;
    readSimpleSection(stream, state, tr("channel"), ExportablePackage::CHANNEL,
        [&] { return JyxReference<JyxExportableObject>(store->newChannel()); });
    readSimpleSection(stream, state, tr("driver"), ExportablePackage::DRIVER,
        [&] { return JyxReference<JyxExportableObject>(store->newDriver()); });
    readSimpleSection(stream, state, tr("vehicle"), ExportablePackage::VEHICLE,
        [&] { return JyxReference<JyxExportableObject>(store->newVehicle()); });

    int const trackCount = readCount(stream, tr("track"));
    for (int i = 0; i < trackCount; ++i)
        readTrack(stream, state, QString());
    if (state.version >= 23) {
        int const layoutCount = readCount(stream, tr("track layout"));
        for (int i = 0; i < layoutCount; ++i)
            readTrackLayout(stream, state);
    }

    QStringList messages;
    int const runCount = readCount(stream, tr("session"));
    for (int i = 0; i < runCount; ++i) {
        int const id = readId(stream, tr("session"));
        JyxReference<Run> const run = store->newRun();
        if (!run->readFromStream(stream, state.package, state.version))
            throw damaged(tr("session %1 refers to an object the file does not contain.").arg(id));
        if (isParserTypeAvailable(run->getParserType())) {
            state.package.addExportable(id, run, ExportablePackage::RUN);
        } else {
            messages.append(tr("Cannot import sessions from other lap timers."));
            state.rejectedRuns.insert(id, run);
        }
    }

    // A session holds only so many laps (Run::newLap gives none past them). The laps after that
    // are kept as the store keeps a longer list: the first ones stay, and the time of the others
    // goes to the last one kept. Each of them is read into a lap of a spare run, removed at once,
    // its time added up under its session's id in the file. A version-1 lap carries samples that
    // join its session's series, which a lap read apart cannot do: such a file is refused.
    JyxReference<Run> spare;
    QMap<int, qint64> surplusTime;
    auto tooManyLaps = [](int runId) {
        return damaged(tr("session %1 has more laps than a session can hold.").arg(runId));
    };
    auto tooLong = [](int runId) {
        return damaged(tr("the laps of session %1 add up to more time than a session can hold.").arg(runId));
    };
    int const lapCount = readCount(stream, tr("lap"));
    for (int i = 0; i < lapCount; ++i) {
        int const runId = readId(stream, tr("lap"));
        JyxReference<Run> run(state.package.getExportable(runId, ExportablePackage::RUN));
        if (!run)
            run = state.rejectedRuns.value(runId);
        if (!run)
            throw damaged(tr("a lap belongs to session %1, which the file does not contain.").arg(runId));
        JyxReference<Lap> lap = surplusTime.contains(runId) ? JyxReference<Lap>() : run->newLap();
        bool const apart = !lap;
        if (apart) {
            if (state.version == 1)
                throw tooManyLaps(runId);
            if (!spare)
                spare = store->newRun();
            lap = spare->newLap();
            if (!lap)
                throw tooManyLaps(runId);
        }
        if (!lap->readFromStream(stream, state.package, state.version))
            throw damaged(tr("a lap of session %1 refers to a channel the file does not contain.").arg(runId));
        qint64 const time = lap->getLapTime();
        if (apart || time == 0)
            lap->remove();
        if (apart) {
            qint64& sum = surplusTime[runId];
            if (__builtin_add_overflow(sum, time, &sum))
                throw tooLong(runId);
        }
    }
    for (auto it = surplusTime.cbegin(); it != surplusTime.cend(); ++it) {
        // Laps of a session set aside were read only to keep the stream in step.
        JyxReference<Run> const run(state.package.getExportable(it.key(), ExportablePackage::RUN));
        JyxReference<Lap> const last = run ? run->getLastLap() : JyxReference<Lap>();
        if (!last || it.value() == 0)
            continue;
        qint64 total = 0;
        if (__builtin_add_overflow(last->getLapTime(), it.value(), &total))
            throw tooLong(it.key());
        last->appendSplitTime(it.value());
    }
    if (spare)
        spare->remove();

    for (JyxReference<Run> const& run : qAsConst(state.rejectedRuns))
        run->remove();

    QString const sum = checksum.result();
    for (JyxReference<Run> const& run : store->getRuns())
        run->setSourceFileChecksum(sum);
    if (!messages.isEmpty())
        warnings.insert(fileName, messages);
}

QList<QPair<QString, QString>> JyxParser::getFileTypes() const
{
    return {qMakePair(EXTENSION, tr("Pellwick file"))};
}

bool JyxParser::parsesExtension(QString const& extension) const
{
    return extension == EXTENSION;
}

ParserType JyxParser::getType() const
{
    return PARSER_TYPE_JYX;
}

QMap<int, JyxReference<Channel>> JyxParser::getChannelMap(ChannelSet const&) const
{
    return {};
}

void JyxParser::exportOTrackFile(JyxReference<TrackLayout> const& layout, JyxDataStream& stream)
{
    stream << TRACK_MAGIC << qint32(VERSION);
    JyxReference<Track> const track = layout ? layout->getTrack() : JyxReference<Track>();
    stream << qint32(track ? 1 : 0);
    // Each record starts with its own id (and a layout's with its track's id).
    if (track)
        track->writeToStream(stream);
    // A layout without a track could not be read back: it is left out.
    stream << qint32(track ? 1 : 0);
    if (track)
        layout->writeToStream(stream);
}

JyxReference<Store> JyxParser::parseOTrackFile(
    QDataStream& stream, JyxReference<Store> const& store, QString const& countryCode)
{
    JyxParserState state;
    state.store = store ? store : JyxReference<Store>(SqliteStore::getStore(true));
    ScratchStoreCloser closer(store ? JyxReference<Store>() : state.store);

    QString magic;
    qint32 version = 0;
    JyxDataStream::readString(stream, magic) >> version;
    state.version = version;
    if (magic != TRACK_MAGIC)
        throw DataException(QStringLiteral("Invalid magic"));
    if (version >= 40)
        throw WrongFileVersionException(tr("This file has an invalid version."), false);

    // Into the caller's store all or nothing: a damaged file adds no half track.
    inStoreTransaction(store, "parseOTrackFile", [&] {
        if (version >= 23) {
            int const trackCount = readCount(stream, tr("track"));
            for (int i = 0; i < trackCount; ++i)
                readTrack(stream, state, countryCode);
            int const layoutCount = readCount(stream, tr("track layout"));
            for (int i = 0; i < layoutCount; ++i)
                readTrackLayout(stream, state);
        } else {
            readTrack(stream, state, countryCode);
        }
    });
    closer.release();
    return state.store;
}

void installSampleDataReader()
{
    SampleData::setReader([](QString const& fileName, JyxReference<Store> const& target) {
        QList<QString> sourceFiles;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<Run>, ParserUnmappedData> unmappedData;
        return ::parseFile(fileName, sourceFiles, warnings, unmappedData, target, nullptr, nullptr);
    });
}
