#include "import/torvix/TorvixCSVParser.h"

#include "devices/torvix/TorvixTypes.h"
#include "import/channels/TorvixChannels.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ImportTexts.h"
#include "import/framework/ImportedFiles.h"
#include "import/framework/ScratchStoreCloser.h"
#include "import/torvix/TorvixParser.h"
#include "import/torvix/ZipExtraction.h"
#include "model/entities/Lap.h"
#include "model/entities/Run.h"
#include "model/entities/Track.h"
#include "model/entities/TrackLayout.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/platform/ScratchFolder.h"
#include "model/values/Data.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteData.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

qint64 const TorvixCSVParser::DATA_TIME_INTERVAL = qint64(TD_ONE_SECOND * 0.1);

namespace {

[[noreturn]] void cannotRead()
{
    throw DataException(tr("I'm sorry. I could not read that file."), 0);
}

[[noreturn]] void formattingProblem()
{
    throw DataException(tr("I'm sorry. There is a formatting problem in this file."), 0);
}

[[noreturn]] void cannotOpen()
{
    throw DataException(tr("I'm sorry. I could not open that file."), 0);
}

// A whole decimal number, or the formatting error.
int parseInt(QString const& field)
{
    bool ok = false;
    int const value = field.toInt(&ok, 10);
    if (!ok)
        formattingProblem();
    return value;
}

// What an export holds at most. Its values come from one run of the lap timer's memory, which
// stores each in one byte or more: no export of a run has more values than the memory has
// bytes. Its lines are rows of those values (a few hundred characters) and of laps.
constexpr qint64 MAX_VALUES = Torvix::FLASH_SIZE;
static_assert(MAX_VALUES == 11665408, "the refusal names the bound");
constexpr int MAX_LINE_LENGTH = 1 << 20;
// The most one file of an export holds as text: every value of the export at its longest (a
// coordinate in millionths of a degree with its sign is 10 characters; 14 leaves room) with its
// comma or line end (2), and the header line. About 180 MB: an entry that unpacks to more is
// stopped there, not at the import's whole budget.
constexpr qint64 MAX_FILE_BYTES = MAX_VALUES * 16 + MAX_LINE_LENGTH;
// A run of the lap timer holds no more laps than its one-byte lap count tells.
constexpr int MAX_LAPS = std::numeric_limits<decltype(Torvix::RunSummary::lapCount)>::max();
static_assert(MAX_LAPS == 255, "the refusal names the bound");
// The samples stored between two looks at the clock of the progress reports.
constexpr int PROGRESS_CHECK_SAMPLES = 1 << 12;

// The values an export may still hold, counted over its files: the laps of the metadata file and
// the values of the data files.
class ValueBudget
{
public:
    void take(int values)
    {
        m_used += values;
        if (m_used > MAX_VALUES)
            throw DataException(
                tr("I'm sorry. This file holds more than 11,665,408 values, more than a lap timer records."), 0);
    }

private:
    qint64 m_used = 0;
};

// The progress of a parse while it unpacks and reads the archive's files and stores their values:
// each file it opens takes an equal share of the range, the first half of it while the entry is
// unpacked, the second while its lines are read, and the storing of the values one more share
// after them. Reports when due; a cancel throws ParsingCancelledException.
class ArchiveProgress
{
public:
    ArchiveProgress(QObject* receiver, char const* member, std::function<qint64()> clock)
        : m_report(receiver, member)
    {
        if (clock)
            m_report.setClock(std::move(clock));
    }

    // The files the parse may open.
    void setFiles(int files) { m_files = qMax(files, 1) + 1; }
    // The next of them is opened.
    void nextFile() { m_file = qMin(m_file + 1, m_files - 2); }
    void unpacking(double share) { at(0.5 * share); }
    // The values read are being stored, this share of them so far.
    void storing(double share)
    {
        m_file = m_files - 1;
        at(share);
    }
    // Cheap unless a report is due: the file's size is asked only then.
    void reading(QFile const& file)
    {
        if (!m_report.isDue())
            return;
        qint64 const size = file.size();
        at(0.5 + 0.5 * (size > 0 ? double(qBound(qint64(0), file.pos(), size)) / double(size) : 1.0));
    }

private:
    void at(double share)
    {
        if (m_report.isDue()) {
            m_report.report(int((qMax(m_file, 0) + qBound(0.0, share, 1.0)) * 65536.0 / m_files));
        }
    }

    Parser::ProgressReport m_report;
    int m_files = 2;
    int m_file = -1;
};

// Reads the lines of a text file, none longer than MAX_LINE_LENGTH characters, telling the
// progress how far it is.
class LineReader
{
public:
    LineReader(QFile& file, ArchiveProgress& progress)
        : m_file(file)
        , m_stream(&file)
        , m_progress(progress)
    {
        m_stream.setCodec("UTF-8");
    }
    bool atEnd() const { return m_stream.atEnd(); }
    QStringList nextFields() { return TorvixCSVParser::parseQuotedCSV(nextLine()); }
    QString nextLine()
    {
        m_progress.reading(m_file);
        // One character past the bound shows that the line goes on.
        QString line = m_stream.readLine(MAX_LINE_LENGTH + 1);
        if (line.size() > MAX_LINE_LENGTH) {
            throw DataException(tr("I'm sorry. A line of this file is longer than 1,048,576 characters."), 0);
        }
        return line;
    }

private:
    QFile& m_file;
    QTextStream m_stream;
    ArchiveProgress& m_progress;
};

// One column of the data files.
struct Column
{
    QString name;
    TorvixChannels::ChannelIdUnion id;
    JyxReference<Channel> channel;
    QList<double> values;
};

// Of two values of one time the series keeps the least (a number before NaN), as a stored series
// keeps of equal times: the values of a later column of the same channel are folded into the
// first column's, which then holds the series alone.
void foldInto(QList<double>& into, QList<double> const& values)
{
    for (int k = 0; k < into.size() && k < values.size(); ++k) {
        double const value = values.at(k);
        if (std::isnan(into.at(k)) || value < into.at(k))
            into[k] = value;
    }
}

// Stores the columns' values as the run's series and the unmapped source channels, one sample
// every DATA_TIME_INTERVAL from 0; each column's values are let go as soon as they are stored. A
// series of the store is written in the store's own encoding, built in place from the values, so
// no decoded copy of it is held beside them.
void storeColumns(
    QList<Column>& columns, JyxReference<Run> const& run, ParserUnmappedData& unmapped, ArchiveProgress& progress)
{
    qint64 total = 0;
    for (Column const& column : qAsConst(columns))
        total += column.values.size();
    qint64 stored = 0;
    // Each sample in turn, telling the progress now and then how far the storing is.
    auto const forEachSample = [&](QList<double> const& values, auto&& take) {
        for (int k = 0; k < values.size(); ++k) {
            if ((k & (PROGRESS_CHECK_SAMPLES - 1)) == 0)
                progress.storing(double(stored + k) / double(qMax<qint64>(total, 1)));
            take(k, Measurement(qint64(k) * TorvixCSVParser::DATA_TIME_INTERVAL, values.at(k)));
        }
        stored += values.size();
    };
    auto const toSamples = [&](QList<double> const& values) {
        QVector<Measurement> samples(values.size());
        Measurement* const out = samples.data();
        forEachSample(values, [out](int k, Measurement const& sample) { out[k] = sample; });
        return samples;
    };

    for (int i = 0; i < columns.size(); ++i) {
        Column& column = columns[i];
        QList<double> values;
        values.swap(column.values);
        if (!column.channel) {
            unmapped.channels.insert(column.name, ParserSrcChannelInfo(column.name, QString(), toSamples(values)));
            continue;
        }
        bool folded = false;
        for (int j = 0; j < i && !folded; ++j) {
            if (columns.at(j).channel == column.channel) {
                folded = true;
                stored += values.size();
            }
        }
        if (folded)
            continue;
        for (int j = i + 1; j < columns.size(); ++j) {
            if (columns.at(j).channel == column.channel)
                foldInto(values, columns.at(j).values);
        }
        JyxReference<Data> const data = run->newData(column.channel, false);
        if (values.isEmpty())
            continue;
        JyxReference<SqliteData> const row = data.dynamicCast<SqliteData>();
        if (!row) {
            data->setRawValues(toSamples(values));
            continue;
        }
        int constexpr HEADER = SqliteData::MEASUREMENTS_HEADER_BYTES;
        static_assert(
            HEADER + MAX_VALUES * qint64(sizeof(Measurement)) <= INT_MAX, "a series' encoding fits a QByteArray");
        qint64 const size = HEADER + qint64(values.size()) * qint64(sizeof(Measurement));
        QByteArray local;
        QByteArray& buffer = size <= SqliteData::REUSED_ENCODING_BYTES ? SqliteData::reusedEncoding() : local;
        buffer.resize(int(size));
        char* const out = buffer.data() + HEADER;
        forEachSample(values, [out](int k, Measurement const& sample) {
            std::memcpy(out + qint64(k) * qint64(sizeof sample), &sample, sizeof sample);
        });
        int const count = values.size();
        values = QList<double>();
        row->setEncodedValues(buffer, count, nullptr, QDateTime::currentDateTime());
    }
    progress.storing(1.0);
}

void markLap(JyxReference<Lap> const& lap, Lap::Type type)
{
    lap->setLapType(type);
    lap->setHidden(true);
    lap->setIsFullLap(false);
}

// Whether the first line of the file is that of a metadata file (five fields or more).
bool isMetadata(QFile& file, ArchiveProgress& progress)
{
    LineReader lines(file, progress);
    return TorvixCSVParser::parseQuotedCSV(lines.nextLine()).size() >= 5;
}

// Reads the metadata file into the run; false when its first line is not one (the file is passed
// over).
bool readMetadata(QFile& file, JyxReference<Store> const& store, JyxReference<Run> const& run, ValueBudget& budget,
    ArchiveProgress& progress)
{
    LineReader lines(file, progress);
    QString const first = lines.nextLine();
    QStringList const fields = TorvixCSVParser::parseQuotedCSV(first);
    if (fields.size() < 5) {
        qWarning().noquote() << QStringLiteral("TORVIX.CSV - unexpected metadata file first line: ") + first;
        return false;
    }
    QDate const date = QDate::fromString(fields.at(0), QStringLiteral("dd-MM-yyyy"));
    QTime const time = QTime::fromString(fields.at(1), QStringLiteral("HH:mm"));
    if (!date.isValid() || !time.isValid())
        formattingProblem();
    run->setStartTime(QDateTime(date, time, Qt::LocalTime));
    JyxReference<Track> const track = store->newTrack();
    track->setName(fields.at(4));
    JyxReference<TrackLayout> const layout = track->newTrackLayout();
    layout->setName(fields.at(4));
    run->setTrackLayout(layout);

    lines.nextLine(); // the header of the lap rows
    // The lap times are collected and the laps made at once: the run then takes them in one go.
    QList<QList<qint64>> lapTimes;
    qint64 session = 0;
    auto const takeLap = [&](QStringList const& row) {
        if (lapTimes.size() == MAX_LAPS)
            throw DataException(tr("I'm sorry. This file holds more than 255 laps, more than a lap timer records."), 0);
        lapTimes.append(QList<qint64>{qint64(parseInt(row.at(1))) * TD_ONE_MSECOND});
        // As every reader holds a session's laps: none negative, a week together at most.
        if (lapTimes.last().first() < 0)
            formattingProblem();
        session += lapTimes.last().first();
        if (session > TD_MAX_SESSION_TIME) {
            throw DataException(tr("The lap times of this file add up to more than a week, longer than a session "
                                   "lasts. I cannot read that file."),
                0);
        }
    };
    if (lines.atEnd())
        return true;
    QStringList const firstLap = lines.nextFields();
    budget.take(firstLap.size());
    if (firstLap.size() < 2)
        return true;
    takeLap(firstLap);
    while (!lines.atEnd()) {
        QStringList const row = lines.nextFields();
        budget.take(row.size());
        if (row.size() >= 2)
            takeLap(row);
    }
    LapList const laps = run->newLapsWithSplitTimes(lapTimes);
    if (laps.size() != lapTimes.size())
        throw StoreException(QStringLiteral("Unable to create the laps of the run"));
    markLap(laps.first(), Lap::OUT_LAP);
    // A single lap stays the out lap.
    if (laps.size() > 1)
        markLap(laps.last(), Lap::IN_LAP);
    return true;
}

// The data files of an export are one a lap, each named after its lap's number. Two of one number
// (LAP_1_A.csv and LAP_01_A.csv, or LAP_1_B.csv) are two recordings: refused, as their rows would
// be joined into a run longer than its laps. With more than one file, a number that cannot be
// read (past the range of a whole number) is refused naming the file.
void checkLapNumbers(QStringList const& dataFiles)
{
    if (dataFiles.size() < 2)
        return;
    QHash<int, QString> files; // lap number -> file name
    for (QString const& path : dataFiles) {
        QString const name = QFileInfo(path).fileName();
        bool ok = false;
        int const lap = name.section(QLatin1Char('_'), 1, 1).toInt(&ok, 10);
        if (!ok) {
            throw DataException(
                tr("I'm sorry. There is a formatting problem in this file. The lap number in the name '%1' is too "
                   "large.")
                    .arg(name),
                0);
        }
        auto const other = files.constFind(lap);
        if (other != files.constEnd()) {
            throw DataException(tr("I'm sorry. I could not read that file. It holds two data files of lap %1 ('%2' "
                                   "and '%3'), so it is more than one export.")
                                    .arg(lap)
                                    .arg(other.value(), name),
                0);
        }
        files.insert(lap, name);
    }
}

// Reads one data file's columns; the first file makes them.
void readDataFile(QString const& path, bool first, QList<Column>& columns, JyxReference<Store> const& store,
    ValueBudget& budget, ArchiveProgress& progress)
{
    // Unpacked as it is opened.
    Parser::FileWithProgressReport file(path, nullptr, nullptr);
    progress.nextFile();
    if (!file.open(QIODevice::ReadOnly))
        cannotRead();
    LineReader lines(file, progress);
    QStringList const header = lines.nextFields();
    if (first) {
        for (QString const& name : header) {
            Column column;
            column.name = name;
            column.id = TorvixChannels::getChannelFromName(name, true);
            if (TorvixChannels::getChannelType(column.id, true) != Channel::TYPE_NONE)
                column.channel = store->getChannelByTorvixId(column.id, true);
            columns.append(column);
        }
    } else if (header.size() != columns.size()) {
        cannotRead();
    }
    while (!lines.atEnd()) {
        QStringList const fields = lines.nextFields();
        if (fields.size() != columns.size())
            cannotRead();
        budget.take(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            bool ok = false;
            double value = fields.at(i).toDouble(&ok);
            if (!ok)
                formattingProblem();
            Column& column = columns[i];
            // Millionths of a degree.
            if (column.channel
                && (column.channel->getType() == Channel::TYPE_LATITUDE
                    || column.channel->getType() == Channel::TYPE_LONGITUDE))
                value /= 1000000.0;
            column.values.append(value);
        }
    }
    // Read: it goes at once.
    file.remove();
}

} // namespace

TorvixCSVParser::~TorvixCSVParser() = default;

QList<QPair<QString, QString>> TorvixCSVParser::getFileTypes() const
{
    return {qMakePair(QStringLiteral(".zip"), tr("TORVIX zipped csv files"))};
}

bool TorvixCSVParser::parsesExtension(QString const& extension) const
{
    return extension.toLower() == QLatin1String(".zip");
}

ParserType TorvixCSVParser::getType() const
{
    return PARSER_TYPE_TORVIX_CSV;
}

QMap<int, JyxReference<Channel>> TorvixCSVParser::getChannelMap(ChannelSet const& channels) const
{
    return TorvixParser::channelsByTorvixId(channels);
}

JyxReference<Store> TorvixCSVParser::newScratchStore() const
{
    return SqliteStore::getStore(true);
}

bool TorvixCSVParser::compareNames(QString const& a, QString const& b)
{
    auto const sequence = [](QString const& path) {
        QStringList const parts = QFileInfo(path).fileName().split(QLatin1Char('_'));
        return parts.size() < 2 ? -1 : parseInt(parts.at(1));
    };
    int const first = sequence(a);
    int const second = sequence(b);
    if (first < 0 || second < 0)
        cannotOpen();
    return first < second;
}

QStringList TorvixCSVParser::parseQuotedCSV(QString line)
{
    if (line.endsWith(QLatin1Char(',')))
        line.chop(1);
    if (!line.contains(QLatin1Char('"')))
        return line.split(QLatin1Char(','));
    line.replace(QLatin1String(",,"), QLatin1String(",\"\","));
    QStringList parts = line.split(QLatin1String("\",\""));
    QString& firstPart = parts.first();
    if (firstPart.startsWith(QLatin1Char('"')))
        firstPart.remove(0, 1);
    QString& lastPart = parts.last();
    if (lastPart.endsWith(QLatin1Char('"')))
        lastPart.chop(1);
    for (int i = 1; i < parts.size() - 1; ++i) {
        QString& part = parts[i];
        if (part.size() >= 2 && part.startsWith(QLatin1Char('"')) && part.endsWith(QLatin1Char('"')))
            part = part.mid(1, part.size() - 2);
    }
    return parts;
}

JyxReference<Store> TorvixCSVParser::parseFile(QString const& fileName, QList<QString>& sourceFiles,
    QMap<int, JyxReference<Channel>> const& channelMap, QMap<QString, QStringList>& warnings,
    QMap<JyxReference<Run>, ParserUnmappedData>& unmappedData, QObject* progressReceiver,
    char const* progressMember) const
{
    JyxReference<Store> const store = newScratchStore();
    ScratchStoreCloser closer(store);
    ChannelList userChannels;
    for (JyxReference<Channel> const& channel : channelMap)
        userChannels.append(channel);
    store->importChannels(userChannels);
    JyxReference<Run> const run = store->newRun();
    ParserUnmappedData unmapped;
    unmapped.parserType = getType();

    // A private folder (0700) in the data folder's "Temp", which the program empties at start-up,
    // removed with everything unpacked whenever this call ends. Only the metadata and data files
    // are laid out, each unpacked as it is opened, on the import's inflation budget.
    QString const temporaryFolder = importTemporaryFolder();
    QTemporaryDir folder(QDir(temporaryFolder).filePath(QStringLiteral("torvix-csv-XXXXXX")));
    if (!folder.isValid()) {
        throw DataException(
            tr("I'm sorry. I could not read that file. %1").arg(folderNotMadeIn(temporaryFolder, folder.errorString())),
            0);
    }
    // Names are matched whatever their letter case: "SN<...>csv" the metadata, "LAP_<n>_<...>.csv"
    // the data files; anything else (a read-me beside them) is not even laid out.
    static QRegularExpression const metadataName(
        QRegularExpression::anchoredPattern(QStringLiteral("SN.*csv")), QRegularExpression::CaseInsensitiveOption);
    static QRegularExpression const dataName(QRegularExpression::anchoredPattern(QStringLiteral("LAP_[0-9]+_.*\\.csv")),
        QRegularExpression::CaseInsensitiveOption);
    auto const isDataFile = [](QString const& name) { return dataName.match(name).hasMatch(); };
    ArchiveProgress progress(progressReceiver, progressMember, progressClock());
    // On the import's budget; outside an import, on one of its own for this archive.
    GzipInflater::Budget own = ImportDriver::importBudget(fileName);
    CompanionScope entries(CompanionScope::importBudgetOr(own));
    QStringList const extracted = ZipExtraction::deferArchive(
        fileName, folder.path(), entries,
        [&](QString const& name) { return isDataFile(name) || metadataName.match(name).hasMatch(); },
        [&progress](double share) { progress.unpacking(share); }, MAX_FILE_BYTES);
    if (extracted.size() < 2)
        cannotRead();
    progress.setFiles(extracted.size());

    QStringList dataFiles;
    for (QString const& path : extracted) {
        if (isDataFile(QFileInfo(path).fileName()))
            dataFiles.append(path);
    }
    // One file a lap, before any is unpacked.
    checkLapNumbers(dataFiles);

    QString metadataFile;
    ValueBudget budget;
    for (QString const& path : extracted) {
        QString const name = QFileInfo(path).fileName();
        if (isDataFile(name))
            continue;
        // Each file goes as soon as it is read or passed over: the folder holds only what is
        // still to be read.
        FileWithProgressReport file(path, nullptr, nullptr);
        progress.nextFile();
        if (file.open(QIODevice::ReadOnly)) {
            if (metadataFile.isEmpty()) {
                if (readMetadata(file, store, run, budget, progress))
                    metadataFile = name;
            } else if (isMetadata(file, progress)) {
                // The metadata of two recordings: not one export.
                throw DataException(tr("I'm sorry. I could not read that file. It holds two metadata files ('%1' "
                                       "and '%2'), so it is more than one export.")
                                        .arg(metadataFile, name),
                    0);
            }
        }
        file.remove();
    }
    bool const metadataRead = !metadataFile.isEmpty();
    if (!metadataRead || dataFiles.isEmpty())
        cannotRead();
    if (run->getLapCount() == 0)
        markLap(run->newFirstLap(), Lap::OUT_LAP);

    std::sort(dataFiles.begin(), dataFiles.end(), compareNames);
    QList<Column> columns;
    for (int i = 0; i < dataFiles.size(); ++i)
        readDataFile(dataFiles.at(i), i == 0, columns, store, budget, progress);

    storeColumns(columns, run, unmapped, progress);

    // Lap times past the last row (an export cut short) end no lap.
    if (qint64 const beyond = endLapsWithData(*run)) {
        warnings[fileName].append(tr("This file ends %1 s before its lap times.")
                                      .arg(QString::number(double(beyond) / double(TD_ONE_SECOND), 'f', 3)));
        if (run->getLapCount() > 1)
            markLap(run->getLastLap(), Lap::IN_LAP);
    }

    sourceFiles.append(fileName);
    // Read as bytes, as predictChecksum reads it: the same archive is then known again.
    FileWithProgressReport archive(fileName, progressReceiver, progressMember);
    if (std::function<qint64()> clock = progressClock())
        archive.setProgressClock(std::move(clock));
    if (!archive.open(QIODevice::ReadOnly))
        cannotOpen();
    setChecksum(&archive, store);
    unmappedData.insert(run, unmapped);
    closer.release();
    return store;
}
