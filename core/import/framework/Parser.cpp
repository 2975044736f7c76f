/*
 * Carries out the work that format parsers share: reading with progress, hashing source files,
 * filling in a store's rows and unpacking companion files late. Three thread-local pointers hold
 * the innermost recognition scope, companion scope and progress part; each object saves the
 * previous pointer when built and puts it back when destroyed, so they must end in reverse order
 * of creation. Opening a FileWithProgressReport ties these together: it fixes the span its reports
 * fill and has a deferred companion unpacked before the file is opened. Its reads, writes and
 * seeks then report through ProgressReport, which maps the value into that span and throws when
 * the receiver cancels.
 */
#include "import/framework/Parser.h"

#include "import/framework/ImportTexts.h"
#include "import/framework/Sha256.h"

#include "model/entities/Driver.h"
#include "model/entities/Track.h"
#include "model/entities/Vehicle.h"
#include "model/foundation/Exception.h"
#include "model/values/Data.h"

#include <QCoreApplication>
#include <QPair>

#include <algorithm>
#include <QMetaObject>

namespace {

// The attempt of the import driver that is running on this thread, if any.
thread_local Parser::RecognitionScope* s_recognitionScope = nullptr;
thread_local Parser::CompanionScope* s_companionScope = nullptr;
// Head of the chain of parts held, linked through m_outer; null means reports cover the whole
// range.
thread_local Parser::ProgressPart* s_progressPart = nullptr;

constexpr double PROGRESS_SCALE = 65536.0;

// Files are hashed in blocks of this size (smaller files: of their own size, at least the minimum).
constexpr qint64 CHECKSUM_BLOCK = 1 << 20;
// The lower bound also keeps the block from being empty: a read of 0 bytes returns 0, which the
// hashing loop takes for the end of the file.
constexpr qint64 CHECKSUM_MIN_BLOCK = 1 << 12;

} // namespace

ParserSrcChannelInfo::ParserSrcChannelInfo(QString name_, QString description_, QVector<Measurement> values_)
    : name(name_)
    , description(description_.isEmpty() ? name_ : description_)
    , values(values_)
{
}

ParserSrcChannelInfo::ParserSrcChannelInfo(
    QString name_, QString description_, std::shared_ptr<ParserSampleSource const> source_, int column_)
    : name(name_)
    , description(description_.isEmpty() ? name_ : description_)
    , source(std::move(source_))
    , column(column_)
{
}

QVector<Measurement> ParserSrcChannelInfo::samples() const
{
    // A source takes precedence over values, here and in sampleCount, so the two agree on which
    // samples the channel has.
    return source ? source->samples(column) : values;
}

int ParserSrcChannelInfo::sampleCount() const
{
    return source ? source->sampleCount(column) : values.size();
}

ParserSampleSource::~ParserSampleSource() = default;

Parser::ProgressReport::ProgressReport(QObject* receiver, char const* member)
    : m_receiver(receiver)
    , m_member(member)
{
    // m_last starts at 0, so the first report falls due one interval after this moment.
    m_timer.start();
}

Parser::ProgressPart::ProgressPart(double from, double to)
    : m_outer(s_progressPart)
{
    // Must be read before this part becomes the innermost, as it is the enclosing span. A part
    // from 0.5 to 1 inside one that covers 0 to 0.5 gets 0.25 to 0.5 of the whole range.
    QPair<double, double> const outer = span();
    double const length = outer.second - outer.first;
    double const start = qBound(0.0, from, 1.0);
    // Bounded below by start, so a reversed pair gives a part of no length rather than one that
    // runs backwards.
    double const end = qBound(start, to, 1.0);
    m_from = outer.first + start * length;
    m_to = outer.first + end * length;
    m_highest = m_from;
    s_progressPart = this;
}

Parser::ProgressPart::~ProgressPart()
{
    s_progressPart = m_outer;
}

QPair<double, double> Parser::ProgressPart::span()
{
    return s_progressPart ? qMakePair(s_progressPart->m_from, s_progressPart->m_to) : qMakePair(0.0, 1.0);
}

int Parser::ProgressPart::pass(double at)
{
    // The highest value is sought through the whole chain and then written to each part of it, so
    // an outer part still knows it after an inner one has ended. With 0.4 already passed on, a
    // report at 0.25 returns 26214, which is 0.4 of the scale.
    for (ProgressPart const* part = s_progressPart; part; part = part->m_outer)
        at = std::max(at, part->m_highest);
    for (ProgressPart* part = s_progressPart; part; part = part->m_outer)
        part->m_highest = at;
    return int(qBound(0.0, at, 1.0) * PROGRESS_SCALE);
}

void Parser::ProgressReport::report(int progress)
{
    if (!isActive())
        return;
    // With a span of 0.25 to 0.5, a report of 32768 lands at 0.375 of the whole range and the
    // receiver gets 24576, if nothing higher was passed on before.
    QPair<double, double> const span = m_spanFixed ? m_span : ProgressPart::span();
    progress = ProgressPart::pass(span.first + double(progress) / PROGRESS_SCALE * (span.second - span.first));
    bool cancel = false;
    // The receiver has to live on this thread: the call is then direct, and cancel is set by the
    // time it returns. A queued call would leave it a pointer to a local that is gone.
    QMetaObject::invokeMethod(m_receiver, m_member, Qt::AutoConnection, Q_ARG(int, progress), Q_ARG(bool*, &cancel));
    // Read after the call, so time the receiver spends on events does not count towards the next
    // interval.
    m_last = now();
    if (cancel)
        throw ParsingCancelledException();
}

Parser::FileWithProgressReport::FileWithProgressReport(QString const& fileName, QObject* receiver, char const* member)
    : QFile(fileName)
    , m_report(receiver, member)
{
}

bool Parser::FileWithProgressReport::open(OpenMode mode)
{
    m_filePosition = 0;
    m_report.setSpan(ProgressPart::span());
    // Has to come before QFile::open, since a deferred companion is an empty placeholder until it
    // is unpacked. The path is looked up as the file name was given, and an exception from here
    // leaves the file unopened.
    CompanionScope::provide(fileName());
    return QFile::open(mode);
}

qint64 Parser::FileWithProgressReport::readData(char* data, qint64 maxSize)
{
    qint64 const result = QFile::readData(data, maxSize);
    // A result of 0 or -1 moves nothing and reports nothing. The position is advanced before the
    // report, which may throw.
    if (result > 0) {
        m_filePosition += result;
        reportProgress();
    }
    return result;
}

qint64 Parser::FileWithProgressReport::writeData(char const* data, qint64 maxSize)
{
    qint64 const result = QFile::writeData(data, maxSize);
    if (result > 0) {
        m_filePosition += result;
        reportProgress();
    }
    return result;
}

bool Parser::FileWithProgressReport::seek(qint64 position)
{
    bool const result = QFile::seek(position);
    if (result) {
        m_filePosition = position;
        reportProgress();
    }
    return result;
}

void Parser::FileWithProgressReport::reportProgress()
{
    if (!m_report.isActive())
        return;
    // The end test makes a file shorter than one interval still report its full share. size() is
    // asked for only when no report is due.
    if (m_report.isDue() || m_filePosition >= size())
        reportPosition(m_filePosition);
}

void Parser::FileWithProgressReport::reportProgressIfDue()
{
    if (m_report.isDue())
        reportPosition(m_filePosition);
}

void Parser::FileWithProgressReport::reportProgressIfDue(qint64 position)
{
    if (m_report.isDue())
        reportPosition(std::max(position, m_filePosition));
}

void Parser::FileWithProgressReport::reportPosition(qint64 filePosition)
{
    qint64 const size = this->size();
    qint64 const position = std::min(filePosition, size);
    // Multiplied before dividing, since the integer quotient alone would be 0 until the end: 1000
    // of 4000 bytes gives 16384. An empty file reports 0 instead of dividing by zero.
    m_report.report(size > 0 ? int(position * 65536 / size) : 0);
}

Parser::~Parser() = default;

JyxReference<Store> Parser::parseFileWithLayouts(QString const& fileName, QList<QString>& sourceFiles,
    QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
    QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QList<JyxReference<TrackLayout>> const&,
    QObject* progressReceiver, char const* progressMember) const
{
    return parseFile(fileName, sourceFiles, channelMap, warnings, unmappedData, progressReceiver, progressMember);
}

QString Parser::predictChecksum(QString const& fileName) const
{
    // A plain QFile, so predicting reports no progress and unpacks no deferred companion.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    try {
        return computeChecksum({&file});
    } catch (DataException const&) {
        // A file that opens but cannot be read has no checksum, like one that does not open.
        return QString();
    }
}

// The files' bytes run into one hash with nothing between them, so the list order changes the
// result but the place where one file ends and the next begins does not.
QString Parser::computeChecksum(QList<QFile*> const& files)
{
    Sha256 hash;
    QByteArray block;
    for (QFile* file : files) {
        qint64 const position = file->pos();
        if (!file->seek(0))
            throw DataException(tr("Could not read '%1'. %2").arg(file->fileName(), file->errorString()));
        // Read straight into a reused block: no per-read allocation and no copy of the file. A
        // small file gets a block of its own size rather than a whole megabyte.
        qint64 const wanted = qBound(CHECKSUM_MIN_BLOCK, file->size(), CHECKSUM_BLOCK);
        // The block only grows: a small file after a large one is read into the larger block.
        if (block.size() < wanted)
            block.resize(int(wanted));
        for (;;) {
            qint64 const count = file->read(block.data(), block.size());
            if (count < 0) {
                // Taken before the seek, which could replace the error text.
                QString const error = file->errorString();
                file->seek(position);
                throw DataException(tr("Could not read '%1'. %2").arg(file->fileName(), error));
            }
            if (count == 0)
                break;
            hash.addData(block.constData(), count);
        }
        file->seek(position);
    }
    return hash.hexResult();
}

void Parser::setChecksums(QList<QFile*> const& files, JyxReference<Store> const& store)
{
    // Computed once, before any run is touched, so a file that cannot be read leaves the runs'
    // checksums as they were.
    QString const checksum = computeChecksum(files);
    for (JyxReference<Run> const& run : store->getRuns())
        run->setSourceFileChecksum(checksum);
}

void Parser::setChecksum(QFile* file, JyxReference<Store> const& store)
{
    setChecksums({file}, store);
}

void Parser::setDriver(JyxReference<Store> const& store, JyxReference<Run> const& run, QString const& name)
{
    if (name.isEmpty())
        return;
    // Looking the name up first lets several runs with the same name share one driver row;
    // setVehicle does the same for vehicles.
    QList<JyxReference<Driver>> const drivers = store->getDriversByName(name);
    if (!drivers.isEmpty()) {
        run->setDriver(drivers.first());
        return;
    }
    JyxReference<Driver> const driver = store->newDriver();
    driver->setName(name);
    run->setDriver(driver);
}

void Parser::setVehicle(JyxReference<Store> const& store, JyxReference<Run> const& run, QString const& name)
{
    if (name.isEmpty())
        return;
    QList<JyxReference<Vehicle>> const vehicles = store->getVehiclesByName(name);
    if (!vehicles.isEmpty()) {
        run->setVehicle(vehicles.first());
        return;
    }
    JyxReference<Vehicle> const vehicle = store->newVehicle();
    vehicle->setName(name);
    run->setVehicle(vehicle);
}

void Parser::setTrack(JyxReference<Store> const& store, JyxReference<Run> const& run, QString const& name)
{
    if (name.isEmpty())
        return;
    QList<JyxReference<Track>> const tracks = store->getTracksByName(name);
    JyxReference<Track> track;
    if (!tracks.isEmpty()) {
        track = tracks.first();
    } else {
        track = store->newTrack();
        track->setName(name);
    }
    // The track is shared by name but the layout is not: two runs with the same name end up with
    // one track and two layouts.
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    layout->setName(name);
    run->setTrackLayout(layout);
}

void Parser::offsetChannelTime(JyxReference<Run> const& run, JyxReference<Channel> const& channel, qint64 offset)
{
    JyxReference<Data> const data = run->getData(channel, false);
    if (!data)
        return;
    // The series is rebuilt in its old order and then replaced whole. With an offset of -500,
    // samples at 200 and 700 become a single one at 200.
    QVector<Measurement> const samples = data->getRawValues();
    QVector<Measurement> shifted;
    shifted.reserve(samples.size());
    for (Measurement const& sample : samples) {
        // Saturating: a shift can never wrap a time around.
        qint64 time;
        // A sum can overflow only in the direction of the offset, so its sign picks the limit. A
        // time held at the minimum is negative and is dropped just below.
        if (__builtin_add_overflow(sample.time, offset, &time))
            time = offset < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        if (time < 0)
            continue;
        shifted.append(Measurement(time, sample.value));
    }
    data->setRawValues(shifted);
}

bool Parser::hasExtension(QString const& fileName, QString const& extension)
{
    // A bare suffix test: without its dot, an extension would also match the end of a longer word.
    return fileName.endsWith(extension, Qt::CaseInsensitive);
}

void Parser::fileRecognised()
{
    if (s_recognitionScope)
        s_recognitionScope->m_recognised = true;
}

Parser::RecognitionScope::RecognitionScope()
    : m_previous(s_recognitionScope)
{
    // Each scope starts unrecognised, so a nested attempt leaves the flag of the outer one alone.
    s_recognitionScope = this;
}

Parser::RecognitionScope::~RecognitionScope()
{
    s_recognitionScope = m_previous;
}

// The budget is held by reference and charged whenever a file is unpacked, so it must outlive the
// scope.
Parser::CompanionScope::CompanionScope(GzipInflater::Budget& budget)
    : m_budget(budget)
    , m_previous(s_companionScope)
{
    s_companionScope = this;
}

Parser::CompanionScope::~CompanionScope()
{
    s_companionScope = m_previous;
}

GzipInflater::Budget& Parser::CompanionScope::importBudgetOr(GzipInflater::Budget& own)
{
    return s_companionScope ? s_companionScope->m_budget : own;
}

bool Parser::CompanionScope::defer(QString const& path, QString const& source, GzipInflater::Progress progress)
{
    // Source and progress are captured by copy because the call runs later, when the file is first
    // opened; the compressed file must still be there then.
    return defer(path, [source, progress](QString const& target, GzipInflater::Budget& budget) {
        GzipInflater::inflateFile(source, target, budget, progress);
    });
}

bool Parser::CompanionScope::defer(QString const& path, Unpack unpack)
{
    QFile placeholder(path);
    // NewOnly makes the open fail when the path already exists, so a real file is not emptied and
    // nothing is deferred for it.
    if (!placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    placeholder.close();
    m_deferred.insert(path, std::move(unpack));
    return true;
}

void Parser::CompanionScope::provide(QString const& path)
{
    // Searches from the innermost scope outwards and stops at the first that defers the path; the
    // unpacking is charged to that scope's budget. A path no scope knows is an ordinary file and
    // is left alone.
    for (CompanionScope* scope = s_companionScope; scope; scope = scope->m_previous) {
        auto const found = scope->m_deferred.find(path);
        if (found == scope->m_deferred.end())
            continue;
        Unpack const unpack = found.value();
        // Copied out and erased before it runs, so the file is unpacked at most once per deferral:
        // a later open finds what was written, or no file after a failure, and an open of the same
        // path while unpacking does not start it again.
        scope->m_deferred.erase(found);
        try {
            unpack(path, scope->m_budget);
        } catch (GzipInflater::LimitException const&) {
            // Stopped at a bound: the import ends with its message.
            QFile::remove(path);
            throw;
        } catch (DataException const&) {
            // Damaged: the open fails.
            QFile::remove(path);
        }
        return;
    }
}
