// Packages made to cost, written here around what the system's own writer writes: a series whose
// count claims more samples than the package brings, or more than the memory there is, plain and
// compressed, is refused through the import driver with a message, and the user's store and the
// temporary folders are left as they were; a series of one time given over and over is put in
// order in the buffer it is read into, not copied; a session of more laps than the store holds,
// written field by field, keeps the laps the store would keep, or is refused where it cannot.

#include "HeapCount.h"
#include "SqliteWorkCount.h"
#include "support_GzipFiles.h"
#include "support_LapPackage.h"
#include "support_PackageFixture.h"

#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"
#include "model/platform/AvailableMemory.h"
#include "store/engine/SqliteStore.h"
#include "store/rows/SqliteLap.h"
#include "store/rows/SqliteRun.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <numeric>
#include <atomic>
#include <cstddef>


namespace crafted_packages_test {

using namespace pellwick::test;

constexpr int SAMPLE_BYTES = 16;
// The sample that marks the series in the written package.
constexpr qint64 MARK_TIME = 0x0123456789ABLL;
constexpr double MARK_VALUE = 4242.125;

QString const DAMAGED = QStringLiteral("The run record is damaged or incomplete.");
QString const NO_MEMORY = QStringLiteral("There is not enough memory to read that file.");

// `samples` samples of time 0 and value 0.
QByteArray zeroSamples(int samples)
{
    return QByteArray(samples * SAMPLE_BYTES, '\0');
}

// Samples of random times and values: more than deflate's window of 32 KiB, so that a file of
// them repeated does not shrink when compressed.
QByteArray randomSamples()
{
    QByteArray bytes(3 * 1024 * SAMPLE_BYTES, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// What the user's store holds, to tell that an import left it alone. The channels come last:
// reading a run's laps makes the store's time channel the first time.
QStringList contents(JyxReference<Store> const& store)
{
    QStringList lines;
    for (JyxReference<::Run> const& run : store->getRunsOfAllParsers()) {
        lines << QStringLiteral("run %1, %2 laps").arg(run->getName()).arg(run->getLaps().size());
        for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
            QVector<Measurement> const values = run->getData(channel, false)->getRawValues();
            lines << QStringLiteral("  %1: %2 samples to %3")
                         .arg(channel->getDisplayName())
                         .arg(values.size())
                         .arg(values.isEmpty() ? -1 : values.constLast().time);
        }
    }
    // Asked of the file each time (the set of channels is cached).
    for (JyxReference<Channel> const& channel : store->getChannelsSortedByName(Qt::AscendingOrder))
        lines << QStringLiteral("channel %1").arg(channel->getDisplayName());
    return lines;
}

QStringList entries(QString const& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

class CraftedPackageTest : public PackageTest
{
protected:
    void SetUp() override
    {
        PackageTest::SetUp();
        ASSERT_TRUE(m_temp.isValid());
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toUtf8());

        // The package of one run whose one series is the marked sample, as the system writes it.
        ClosingStore source(SqliteStore::getStore(true));
        JyxReference<::Run> const run = source->newRun();
        run->setName(QStringLiteral("Crafted"));
        run->setParserType(PARSER_TYPE_AIM_CSV);
        JyxReference<Channel> const channel = source->newChannel();
        channel->setType(Channel::TYPE_RPM);
        run->newData(channel, false)->setRawValues({Measurement(MARK_TIME, MARK_VALUE)});
        run->newLap()->setSplitTimes({10 * SECOND_NS});
        QFile written(writePackage({run}, QStringLiteral("marked.jyx")));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        QByteArray const bytes = written.readAll();
        QByteArray mark(SAMPLE_BYTES, '\0');
        qToBigEndian<qint64>(MARK_TIME, mark.data());
        qToBigEndian<double>(MARK_VALUE, mark.data() + 8);
        int const at = bytes.indexOf(mark);
        ASSERT_GT(at, 4);
        ASSERT_EQ(qFromBigEndian<quint32>(bytes.constData() + at - 4), 1u);
        m_head = bytes.left(at - 4);
        m_tail = bytes.mid(at + SAMPLE_BYTES);

        // The user's store, with a session of its own.
        m_user.store = SqliteStore::getStore(true);
        buildSession(m_user.store);
        m_userContents = contents(m_user.store);
        ASSERT_FALSE(m_userContents.isEmpty());
    }
    void TearDown() override
    {
        qputenv("TMPDIR", m_previousTemp);
        PackageTest::TearDown();
    }

    // The package with its series' count set to `count` and, after it, `unit` `repeats` times;
    // written through zlib when the name ends in ".gz". Neither is ever held whole.
    QString craft(QString const& name, quint32 count, QByteArray const& unit, qint64 repeats)
    {
        QByteArray head = m_head;
        head.append(4, '\0');
        qToBigEndian<quint32>(count, head.data() + head.size() - 4);
        QString const fileName = path(name);
        if (name.endsWith(QLatin1String(".gz"))) {
            EXPECT_TRUE(writeGzipRepeating(fileName, head, unit, repeats, m_tail));
            return fileName;
        }
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(head);
        for (qint64 i = 0; i < repeats; ++i)
            file.write(unit);
        file.write(m_tail);
        return fileName;
    }

    // Imports the file as the import window does, into a scratch store in memory or (from one
    // byte on) in a file; the store, or the message of the DataException that refused the file.
    JyxReference<Store> import(QString const& fileName, qint64 fileStoreThreshold, QString* refusal)
    {
        JyxParser const parser(fileStoreThreshold);
        ImportDriver const driver({&parser});
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        try {
            return driver.parseFile(fileName, sources, warnings, unmapped, m_user.store, nullptr, nullptr);
        } catch (DataException const& e) {
            *refusal = e.getMessage();
        }
        return JyxReference<Store>();
    }

    // import() into memory, with the most the heap held meanwhile beyond what it held before in
    // `peak` (-1 where the heap is not counted).
    JyxReference<Store> importCountingHeap(QString const& fileName, QString* refusal, qint64* peak)
    {
        *peak = -1;
#ifdef PELLWICK_COUNTS_HEAP
        EXPECT_TRUE(heap::start());
        qint64 const before = heap::held();
#endif
        JyxReference<Store> const parsed = import(fileName, JyxParser::DEFAULT_FILE_STORE_THRESHOLD, refusal);
#ifdef PELLWICK_COUNTS_HEAP
        *peak = heap::peak() - before;
#endif
        return parsed;
    }

    // A file refused: no store, and the message of its refusal.
    static void expectRefused(JyxReference<Store> const& parsed, QString const& refusal, QString const& expected)
    {
        EXPECT_FALSE(parsed) << "imported";
        if (parsed)
            parsed->close();
        EXPECT_EQ(refusal.toStdString(), expected.toStdString());
    }

    // However an import ended, the user's store is as it was and nothing is left in the temporary
    // folders.
    void expectNothingLeft() const
    {
        EXPECT_EQ(contents(m_user.store).join('\n').toStdString(), m_userContents.join('\n').toStdString());
        EXPECT_EQ(entries(m_temp.path()).join(' ').toStdString(), "");
        EXPECT_EQ(entries(importTemporaryFolder()).join(' ').toStdString(), "");
    }

    // The parsed session of that name, and its laps.
    static JyxReference<::Run> runOf(JyxReference<Store> const& parsed, QString const& name)
    {
        for (JyxReference<::Run> const& run : parsed->getRunsOfAllParsers()) {
            if (run->getName() == name)
                return run;
        }
        ADD_FAILURE() << "no session " << name.toStdString();
        return {};
    }
    static LapList lapsOf(JyxReference<Store> const& parsed, QString const& name)
    {
        JyxReference<::Run> const run = runOf(parsed, name);
        return run ? run->getLaps() : LapList();
    }

    QTemporaryDir m_temp;
    QByteArray m_previousTemp;
    QByteArray m_head;
    QByteArray m_tail;
    ClosingStore m_user;
    QStringList m_userContents;
};

TEST_F(CraftedPackageTest, ASeriesBeyondTheBytesOrTheMemoryIsRefusedAndLeavesNothing)
{
    QByteArray const random = randomSamples();
    int const randomCount = random.size() / SAMPLE_BYTES;
    struct Case
    {
        char const* what;
        QString name;
        quint32 count;
        QByteArray unit;
        qint64 repeats;
        // What availableMemoryBytes() reports during the import; -1 as the system says.
        qint64 memory;
        QString message;
    };
    Case const cases[] = {
        // The shape of a 966 KB ".jyx.gz": 62,000,000 samples of time 0 claimed and brought.
        // Whatever refuses it first (the inflation or the series), it is refused.
        {"62,000,000 samples compressed, memory short", "crafted.jyx.gz", 62000000, zeroSamples(1000), 62000,
            qint64(512) << 20, QString()},
        {"claims more samples than the file brings", "over.jyx", 62000000, zeroSamples(1000), 1, -1, DAMAGED},
        {"compressed, claims more than it brings", "over.jyx.gz", 62000000, random, 7, -1, DAMAGED},
        {"brought, but more than the memory there is", "short.jyx", 62000, zeroSamples(1000), 62, 1 << 20, NO_MEMORY},
        {"compressed, brought, but more than the memory there is", "short.jyx.gz", quint32(randomCount * 70), random,
            70, 4 << 20, NO_MEMORY},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QString const fileName = craft(c.name, c.count, c.unit, c.repeats);
        // A package past the default threshold is read into a scratch file anyway.
        QList<qint64> thresholds{JyxParser::DEFAULT_FILE_STORE_THRESHOLD};
        if (c.repeats * c.unit.size() < JyxParser::DEFAULT_FILE_STORE_THRESHOLD)
            thresholds << 1;
        for (qint64 const threshold : thresholds) {
            SCOPED_TRACE(threshold);
            QString refusal;
            {
                AvailableMemoryOverride const memory(c.memory);
                JyxReference<Store> const parsed = import(fileName, threshold, &refusal);
                if (parsed)
                    parsed->close();
                EXPECT_FALSE(parsed) << "imported";
            }
            if (c.message.isEmpty())
                EXPECT_FALSE(refusal.isEmpty());
            else
                EXPECT_EQ(refusal.toStdString(), c.message.toStdString());
            expectNothingLeft();
        }
        QFile::remove(fileName);
    }
}

// 500,000 samples of one time, in a plain package: the series comes to one sample (the least
// value of that time), put in order in the buffer the samples were read into. The import holds
// that buffer and not a copy of the series beside it.
TEST_F(CraftedPackageTest, OneTimeOverAndOverIsOrderedWhereItWasRead)
{
    constexpr int COUNT = 500000;
    QByteArray unit(1000 * SAMPLE_BYTES, '\0');
    for (int i = 0; i < 1000; ++i)
        qToBigEndian<double>(double(1000 - i), unit.data() + i * SAMPLE_BYTES + 8);
    QString const fileName = craft(QStringLiteral("repeated.jyx"), COUNT, unit, COUNT / 1000);
    QString refusal;
    qint64 peak = 0;
    JyxReference<Store> const parsed = importCountingHeap(fileName, &refusal, &peak);
    qint64 const series = qint64(COUNT) * SAMPLE_BYTES;
    if (peak >= 0) {
        EXPECT_LT(peak, series + series / 2) << "series " << series << " bytes, peak " << peak;
    }
    ASSERT_TRUE(parsed) << refusal.toStdString();
    RunList const runs = parsed->getRunsOfAllParsers();
    ASSERT_EQ(runs.size(), 1);
    ChannelSet const channels = runs.first()->getChannelsWithData();
    ASSERT_EQ(channels.size(), 1);
    EXPECT_EQ(
        runs.first()->getData(*channels.cbegin(), false)->getRawValues(), (QVector<Measurement>{Measurement(0, 1.0)}));
    parsed->close();
}

qint64 totalTime(LapList const& laps)
{
    qint64 total = 0;
    for (JyxReference<Lap> const& lap : laps)
        total += lap->getLapTime();
    return total;
}

// The channel of the version-1 packages below, whose laps carry its samples.
QList<ChannelEntry> const V1_CHANNEL{{1, QStringLiteral("Other"), int(Channel::TYPE_OTHER)}};

// A version-1 lap record of the session of `splits` carrying the samples of channel 1.
LapEntry v1Lap(qint32 runId, QList<qint64> const& splits, QVector<Measurement> const& samples)
{
    return {runId, splits, false, Lap::NORMAL_LAP, {{1, samples}}};
}

// Writes the package of the laps (sessions 7 "Long" and 9 "Short") to the name; returns its path.
QString writeLapPackage(
    QString const& fileName, int version, QList<LapEntry> const& laps, QList<ChannelEntry> const& channels = {})
{
    QByteArray const bytes = lapPackage(version, laps, {{7, QStringLiteral("Long")}, {9, QStringLiteral("Short")}}, channels);
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return fileName;
}

// Session 7 lists one lap of no time and then as many laps as the store holds, each of 30 s but
// the last, and after those three more of 18 s between them (one hidden) and another of no time;
// session 9 has one lap before those and one after. Session 7 keeps the laps the store would
// keep, with the others' time added to its last one. A version-1 lap carries samples that join
// its session's series where the laps before it end, which a lap past those kept cannot: such a
// file is refused. In no case does the user's store change, nor is anything left in Temp.
TEST_F(CraftedPackageTest, ASessionOfMoreLapsThanTheStoreHoldsKeepsItsTimeOrIsRefused)
{
    constexpr int KEPT = SqliteRun::MAX_LAPS;
    QList<LapEntry> laps{{7, {}}};
    for (int i = 0; i < KEPT; ++i)
        laps.append({7, i == KEPT - 1 ? QList<qint64>{15 * SECOND_NS, 24 * SECOND_NS} : QList<qint64>{30 * SECOND_NS}});
    laps.insert(100, {9, {30 * SECOND_NS}});
    laps << LapEntry{7, {10 * SECOND_NS}} << LapEntry{9, {31 * SECOND_NS}}
         << LapEntry{7, {3 * SECOND_NS, 4 * SECOND_NS}} << LapEntry{7, {}} << LapEntry{7, {SECOND_NS}, true};

    struct Case
    {
        char const* what;
        int version;
        QString refusal;
    };
    Case const cases[] = {
        {"current version", JyxParser::VERSION, QString()},
        {"version 1", 1, QStringLiteral("This file is damaged: session 7 has more laps than a session can hold.")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QString const fileName = writeLapPackage(path(QStringLiteral("laps.jyx")), c.version, laps);
        MessageCatcher messages;
        QString refusal;
        JyxReference<Store> const parsed = import(fileName, JyxParser::DEFAULT_FILE_STORE_THRESHOLD, &refusal);
        // No lap is asked of the store past the ones it holds.
        EXPECT_EQ(messages.problems(), QStringList());
        if (!c.refusal.isEmpty()) {
            expectRefused(parsed, refusal, c.refusal);
        } else {
            ASSERT_TRUE(parsed) << refusal.toStdString();
            QMap<QString, LapList> read;
            for (JyxReference<::Run> const& run : parsed->getRunsOfAllParsers())
                read.insert(run->getName(), run->getLaps());
            EXPECT_EQ(read.keys(), (QStringList{"Long", "Short"}));
            LapList const& kept = read.value(QStringLiteral("Long"));
            ASSERT_EQ(kept.size(), KEPT);
            EXPECT_EQ(kept.constLast()->getSplitTimes(), (QList<qint64>{15 * SECOND_NS, 42 * SECOND_NS}));
            EXPECT_TRUE(kept.constLast()->isFullLap());
            EXPECT_FALSE(kept.constLast()->isHidden());
            qint64 fileTime = 0;
            for (LapEntry const& lap : laps) {
                if (lap.runId == 7)
                    fileTime += std::accumulate(lap.splits.cbegin(), lap.splits.cend(), qint64(0));
            }
            EXPECT_EQ(totalTime(kept), fileTime);
            EXPECT_EQ(totalTime(read.value(QStringLiteral("Short"))), 61 * SECOND_NS);
            EXPECT_EQ(read.value(QStringLiteral("Short")).size(), 2);
            parsed->close();
        }
        expectNothingLeft();
        QFile::remove(fileName);
    }
}

// A lap, or the laps of a session, whose split times add up to more than a session can hold (a
// week) are refused before their sum is taken: split times of a day each (the longest a record
// may carry) add up past what a 64-bit count of nanoseconds holds in 106,752 of them, and a lap
// so read had a time of 0, or a negative one. A lap of more sectors than a lap may have is
// refused before its times are read. A week itself is read.
TEST_F(CraftedPackageTest, LapsAddingUpPastASessionAreRefusedBeforeTheirSum)
{
    constexpr qint64 DAY = SqliteLap::MAX_RECORD_SPLIT_TIME;
    auto days = [DAY](int count) { return QVector<qint64>(count, DAY).toList(); };
    QString const lapTooLong
        = QStringLiteral("The lap record is damaged: its split times add up to more time than a session can hold.");
    QString const sessionTooLong
        = QStringLiteral("This file is damaged: the laps of session 7 add up to more time than a session can hold.");
    QString const tooManySectors
        = QStringLiteral("The lap record is damaged: it has more sectors than a lap can have.");
    struct Case
    {
        char const* what;
        QList<LapEntry> laps;
        QString refusal; // empty: read
    };
    QList<LapEntry> week;
    QList<LapEntry> eightDays;
    for (int i = 0; i < 8; ++i) {
        if (i < 7)
            week.append({7, {DAY}});
        eightDays.append({7, {DAY / 2, DAY / 2}});
    }
    week.append({9, {SECOND_NS}});
    Case const cases[] = {
        {"a lap of 110,000 days", {{9, {SECOND_NS}}, {7, days(110000)}}, tooManySectors},
        {"two laps of 60,000 days", {{7, days(60000)}, {7, days(60000)}}, tooManySectors},
        {"a lap of as many sectors as a lap may have, a day each", {{7, days(SqliteLap::MAX_RECORD_SECTORS)}},
            lapTooLong},
        {"a lap of a week and a split", {{7, days(7) << 1}}, lapTooLong},
        {"eight laps of a day", eightDays, sessionTooLong},
        {"seven laps of a day", week, QString()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QString const fileName = writeLapPackage(path(QStringLiteral("days.jyx")), JyxParser::VERSION, c.laps);
        QString refusal;
        JyxReference<Store> const parsed = import(fileName, JyxParser::DEFAULT_FILE_STORE_THRESHOLD, &refusal);
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(parsed) << refusal.toStdString();
            EXPECT_EQ(totalTime(lapsOf(parsed, QStringLiteral("Long"))), 7 * DAY);
            parsed->close();
        } else {
            expectRefused(parsed, refusal, c.refusal);
        }
        expectNothingLeft();
        QFile::remove(fileName);
    }
}

// The package parser counting the work of its scratch store.
class CountingJyxParser : public JyxParser
{
public:
    mutable SqliteWorkCount work;

protected:
    JyxReference<Store> newScratchStore() const override
    {
        JyxReference<SqliteStore> const store = SqliteStore::getStore(true);
        EXPECT_TRUE(work.attach(store));
        return JyxReference<Store>(store);
    }
};

// The laps of a package are made in work that grows with their number, not faster: sessions of
// laps, one of more laps than a session holds (whose surplus used to be read into laps made and
// removed one by one, each looking through all removed before it), a version-1 package (each of
// whose laps looked for its place among all the laps before it), one whose laps carry a sample
// each (each lap's samples used to be joined by reading its session's series and writing it back
// whole) and out laps that the import lines up with a lap of more sectors (the change of each used
// to reach every lap of the run). The work is the store's, the statements it runs and SQLite's
// steps through them, and the changes told to watchers, per lap record.
TEST_F(CraftedPackageTest, TheLapsOfAPackageTakeWorkInProportionToTheirNumber)
{
    auto laps = [](qint32 runId, int count) {
        QList<LapEntry> made;
        for (int i = 0; i < count; ++i)
            made.append({runId, {(20 + i % 7) * SECOND_NS}});
        return made;
    };
    // Laps of one sector after one of two: each is lined up with it, one change of a lap each.
    QList<LapEntry> lined{{7, {SECOND_NS, SECOND_NS}}};
    for (int i = 0; i < 3000; ++i)
        lined.append({7, {(20 + i % 7) * SECOND_NS}, false, Lap::OUT_LAP});
    constexpr int SURPLUS = 3000;
    // Laps of one sample each of a channel, at the lap's start.
    QList<LapEntry> sampled;
    for (int i = 0; i < 3000; ++i)
        sampled.append(v1Lap(7, {(20 + i % 7) * SECOND_NS}, {Measurement(0, double(i))}));
    struct Case
    {
        char const* what;
        int version;
        QList<LapEntry> laps;
        int laps7; // laps read into session 7
        // The statements and steps a lap record may take: its row's insert (with what the schema's
        // triggers run for it), and for a lap lined up the change of its row and its run's time.
        qint64 statementsEach;
        qint64 stepsEach;
        QList<ChannelEntry> channels = {};
    };
    Case const cases[] = {
        {"two sessions", JyxParser::VERSION, laps(7, 3000) + laps(9, 3000), 3000, 4, 200},
        {"more laps than a session holds", JyxParser::VERSION, laps(7, SqliteRun::MAX_LAPS + SURPLUS),
            SqliteRun::MAX_LAPS, 4, 200},
        {"version 1", 1, laps(7, 3000) + laps(9, 3000), 3000, 4, 200},
        {"version 1, a sample a lap", 1, sampled, 3000, 4, 200, V1_CHANNEL},
        {"out laps lined up", JyxParser::VERSION, lined, 3001, 20, 400},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QString const fileName = writeLapPackage(path(QStringLiteral("work.jyx")), c.version, c.laps, c.channels);
        CountingJyxParser parser;
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        quint64 const told = JyxMonitorableObject::deliveryCount();
        JyxReference<Store> const parsed = ImportDriver({&parser}).parseFile(
            fileName, sources, warnings, unmapped, m_user.store, nullptr, nullptr);
        ASSERT_TRUE(parsed);
        quint64 const deliveries = JyxMonitorableObject::deliveryCount() - told;
        qint64 const statements = parser.work.statements();
        qint64 const steps = parser.work.steps();
        parser.work.detach();
        int made = 0;
        for (JyxReference<::Run> const& run : parsed->getRunsOfAllParsers()) {
            if (run->getName() == QLatin1String("Long"))
                made = run->getLapCount();
        }
        EXPECT_EQ(made, c.laps7);
        parsed->close();
        qint64 const records = c.laps.size();
        EXPECT_LE(statements, c.statementsEach * records) << statements << " statements for " << records << " lap records";
        EXPECT_LE(steps, c.stepsEach * records) << steps << " steps for " << records << " lap records";
        EXPECT_LE(deliveries, quint64(4 * records)) << deliveries << " changes told for " << records << " lap records";
        QFile::remove(fileName);
    }
}

// The samples of a version-1 lap join their session's series as they are read: 500,000 samples of
// one time (as a crafted package gives them, a thousand to a byte) hold the series' one sample,
// the least value of that time, and not a buffer of them all; the next lap's samples follow, from
// its start (the series ended more than a second before it).
TEST_F(CraftedPackageTest, Version1SamplesOfOneTimeAreDroppedAsTheyAreRead)
{
    constexpr int COUNT = 500000;
    QVector<Measurement> oneTime(COUNT);
    for (int i = 0; i < COUNT; ++i)
        oneTime[i] = Measurement(0, double(COUNT - i));
    QString const fileName = writeLapPackage(path(QStringLiteral("one time.jyx")), 1,
        {v1Lap(7, {10 * SECOND_NS}, oneTime), v1Lap(7, {10 * SECOND_NS}, {{0, 7.0}, {SECOND_NS, 8.0}})}, V1_CHANNEL);
    QString refusal;
    qint64 peak = 0;
    JyxReference<Store> const parsed = importCountingHeap(fileName, &refusal, &peak);
    qint64 const series = qint64(COUNT) * SAMPLE_BYTES;
    if (peak >= 0) {
        EXPECT_LT(peak, series / 4) << "series " << series << " bytes, peak " << peak;
    }
    ASSERT_TRUE(parsed) << refusal.toStdString();
    JyxReference<::Run> const run = runOf(parsed, QStringLiteral("Long"));
    ASSERT_TRUE(run);
    JyxReference<Channel> other;
    for (JyxReference<Channel> const& channel : run->getChannelsWithData()) {
        if (channel->getDisplayName() == QLatin1String("Other"))
            other = channel;
    }
    ASSERT_TRUE(other);
    EXPECT_EQ(run->getData(other, false)->getRawValues(),
        (QVector<Measurement>{{0, 1.0}, {10 * SECOND_NS, 7.0}, {11 * SECOND_NS, 8.0}}));
    parsed->close();
}

// A session's version-1 lap records are bounded as the laps a session holds, whatever their time:
// a record of no time carries samples too. As many records as that, the last one timed, are read
// (one lap); one more is refused, before any series is stored. A version-1 series that grows past
// the memory there is, asked before its room is taken, is refused. Neither leaves anything in the
// user's store or in Temp.
TEST_F(CraftedPackageTest, Version1LapRecordsAndSeriesAreBounded)
{
    constexpr int HELD = SqliteRun::MAX_LAPS;
    auto noTime = [](int count) {
        QList<LapEntry> laps;
        for (int i = 0; i < count; ++i)
            laps.append(v1Lap(7, {}, {Measurement(0, double(i))}));
        return laps;
    };
    QVector<Measurement> distinct;
    for (int i = 0; i < 200000; ++i)
        distinct.append(Measurement(i * TD_ONE_MSECOND, double(i)));
    struct Case
    {
        char const* what;
        QList<LapEntry> laps;
        qint64 memory; // available; -1: as the system says
        QString refusal; // empty: read
    };
    Case const cases[] = {
        {"as many as a session holds", noTime(HELD - 1) << v1Lap(7, {SECOND_NS}, {{0, -1.0}}), -1, QString()},
        {"one more, of no time", noTime(HELD) << v1Lap(7, {SECOND_NS}, {{0, -1.0}}), -1,
            QStringLiteral("This file is damaged: session 7 has more laps than a session can hold.")},
        {"a series past the memory", {v1Lap(7, {SECOND_NS}, distinct)}, 2 << 20, NO_MEMORY},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QString const fileName = writeLapPackage(path(QStringLiteral("records.jyx")), 1, c.laps, V1_CHANNEL);
        JyxReference<Store> parsed;
        QString refusal;
        {
            AvailableMemoryOverride const memory(c.memory);
            parsed = import(fileName, JyxParser::DEFAULT_FILE_STORE_THRESHOLD, &refusal);
        }
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(parsed) << refusal.toStdString();
            LapList const laps = lapsOf(parsed, QStringLiteral("Long"));
            ASSERT_EQ(laps.size(), 1);
            EXPECT_EQ(laps.first()->getLapTime(), SECOND_NS);
            parsed->close();
        } else {
            expectRefused(parsed, refusal, c.refusal);
        }
        expectNothingLeft();
        QFile::remove(fileName);
    }
}

} // namespace crafted_packages_test
