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
#include "store/rows/LapSeriesJoin.h"
#include "store/rows/SqliteLap.h"
#include "store/rows/SqliteRun.h"

#include <QCoreApplication>
#include <QSet>

#include <utility>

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

// The laps of one session of the file, read before any is made.
struct SessionLaps
{
    JyxReference<Run> run;
    // The laps to make, in file order: those with a time, as many as a session holds.
    QList<SqliteLap::Record> made;
    // The lap records read, with a time or not.
    int records = 0;
    // The time of all its laps, and of those after the ones made.
    qint64 time = 0;
    qint64 surplus = 0;
    // A session this build does not import: its laps are read only to keep the stream in step.
    bool rejected = false;
};

DataException tooManyLaps(int runId)
{
    return damaged(tr("session %1 has more laps than a session can hold.").arg(runId));
}

DataException tooLong(int runId)
{
    return damaged(tr("the laps of session %1 add up to more time than a session can hold.").arg(runId));
}

} // namespace

// The lap section. The records are read first, each session's laps kept aside, and each
// session's laps are then made in one go: made one at a time, every lap cost the more, the more
// laps its session had. A lap without time is not made (one made would be removed at once). A
// session holds only so many laps (SqliteRun::MAX_LAPS): the laps after that are kept as the
// store keeps a longer list, the first ones made and the time of the others added to the last
// one made. A version-1 lap carries samples that join its session's series where the laps before
// it end, which a lap past the ones made cannot do: a session of more version-1 lap records than
// a session holds laps, with a time or not, is refused (their samples are joined in memory, and
// stored once the section is read, so nothing is stored for a file so refused). So is a file
// whose laps of one session add up to more than a session can hold, before their sum could
// overflow.
void JyxParser::readLaps(JyxDataStream& stream, JyxParserState& state, FileWithProgressReport& file)
{
    QMap<int, SessionLaps> sessions;
    LapSeriesJoin series([&file] { file.reportProgressIfDue(); });
    int const lapCount = readCount(stream, tr("lap"));
    for (int i = 0; i < lapCount; ++i) {
        int const runId = readId(stream, tr("lap"));
        SessionLaps& session = sessions[runId];
        if (!session.run) {
            session.run = JyxReference<Run>(state.package.getExportable(runId, ExportablePackage::RUN));
            if (!session.run) {
                session.run = state.rejectedRuns.value(runId);
                session.rejected = true;
            }
            if (!session.run)
                throw damaged(tr("a lap belongs to session %1, which the file does not contain.").arg(runId));
        }
        if (state.version == 1 && session.records == SqliteRun::MAX_LAPS)
            throw tooManyLaps(runId);
        ++session.records;
        bool const past = session.made.size() == SqliteRun::MAX_LAPS;
        SqliteLap::Record record = SqliteLap::readRecord(stream);
        // Within a session's time each, by the record's reader.
        qint64 const time = Lap::lapTimeWithin(record.splitTimes, TD_MAX_SESSION_TIME);
        if (time > TD_MAX_SESSION_TIME - session.time)
            throw tooLong(runId);
        qint64 const start = session.time;
        session.time += time;
        if (state.version == 1 && !series.readRecordSeries(stream, state.package, session.run, start))
            throw damaged(tr("a lap of session %1 refers to a channel the file does not contain.").arg(runId));
        SqliteLap::finishRecord(stream, state.version);
        if (past)
            session.surplus += time;
        else if (time > 0)
            session.made.append(std::move(record));
        file.reportProgressIfDue();
    }
    series.store();

    for (auto it = sessions.begin(); it != sessions.end(); ++it) {
        SessionLaps& session = it.value();
        if (session.made.isEmpty() || session.rejected)
            continue;
        if (session.surplus > 0)
            session.made.last().splitTimes.last() += session.surplus;
        QList<QList<qint64>> splitTimes;
        splitTimes.reserve(session.made.size());
        for (SqliteLap::Record const& record : qAsConst(session.made))
            splitTimes.append(record.splitTimes);
        LapList const laps = session.run->newLapsWithSplitTimes(splitTimes);
        if (laps.size() != splitTimes.size())
            throw StoreException(QStringLiteral("Could not create the laps of session %1.").arg(it.key()));
        for (int k = 0; k < laps.size(); ++k) {
            SqliteLap::applyRecord(*laps.at(k), session.made.at(k));
            file.reportProgressIfDue();
        }
    }
}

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
    if (!hasExtension(fileName, EXTENSION))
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
    inStoreTransaction(state.store, "JyxParser::parseFile",
        [&] { readPackage(stream, state, file, checksum, fileName, warnings); });
    closer.release();
    return state.store;
}

void JyxParser::readPackage(JyxDataStream& stream, JyxParserState& state, FileWithProgressReport& file,
    BackgroundChecksum& checksum, QString const& fileName, QMap<QString, QStringList>& warnings) const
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
    // The laps name their sessions by id: of two sessions of one id, neither could be given its own.
    QSet<int> runIds;
    int const runCount = readCount(stream, tr("session"));
    for (int i = 0; i < runCount; ++i) {
        int const id = readId(stream, tr("session"));
        if (runIds.contains(id))
            throw damaged(tr("it lists session %1 twice.").arg(id));
        runIds.insert(id);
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

    readLaps(stream, state, file);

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
    return extension.compare(EXTENSION, Qt::CaseInsensitive) == 0;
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
