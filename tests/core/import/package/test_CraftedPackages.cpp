// Packages made to cost, written here around what the system's own writer writes: a series whose
// count claims more samples than the package brings, or more than the memory there is, plain and
// compressed, is refused through the import driver with a message, and the user's store and the
// temporary folders are left as they were; a series of one time given over and over is put in
// order in the buffer it is read into, not copied; a session of more laps than the store holds,
// written field by field, keeps the laps the store would keep, or is refused where it cannot.

#include "HeapCount.h"
#include "support_GzipFiles.h"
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
    QString const dataTemp = importTemporaryFolder();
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
            EXPECT_EQ(contents(m_user.store).join('\n').toStdString(), m_userContents.join('\n').toStdString());
            EXPECT_EQ(entries(m_temp.path()).join(' ').toStdString(), "");
            EXPECT_EQ(entries(dataTemp).join(' ').toStdString(), "");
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
#ifdef PELLWICK_COUNTS_HEAP
    ASSERT_TRUE(heap::start());
    qint64 const before = heap::held();
#endif
    QString refusal;
    JyxReference<Store> const parsed = import(fileName, JyxParser::DEFAULT_FILE_STORE_THRESHOLD, &refusal);
#ifdef PELLWICK_COUNTS_HEAP
    qint64 const peak = heap::peak() - before;
    qint64 const series = qint64(COUNT) * SAMPLE_BYTES;
    EXPECT_LT(peak, series + series / 2) << "series " << series << " bytes, peak " << peak;
#endif
    ASSERT_TRUE(parsed) << refusal.toStdString();
    RunList const runs = parsed->getRunsOfAllParsers();
    ASSERT_EQ(runs.size(), 1);
    ChannelSet const channels = runs.first()->getChannelsWithData();
    ASSERT_EQ(channels.size(), 1);
    EXPECT_EQ(
        runs.first()->getData(*channels.cbegin(), false)->getRawValues(), (QVector<Measurement>{Measurement(0, 1.0)}));
    parsed->close();
}

// The package of the given version, written field by field, of two sessions without series
// (ids 7 and 9, the first named "Long") and of the laps given in file order.
struct LapEntry
{
    qint32 runId;
    QList<qint64> splits;
    bool hidden = false;
};

QByteArray lapPackage(int version, QList<LapEntry> const& laps)
{
    QByteArray bytes;
    JyxDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_6);
    stream << QStringLiteral("JyxBinaryFile") << qint32(version);
    // No channels, drivers, vehicles, tracks nor (from version 23 on) layouts.
    stream << qint32(0) << qint32(0) << qint32(0) << qint32(0);
    if (version >= 23)
        stream << qint32(0);
    QVariant const date(qint64(1600000000000LL));
    stream << qint32(2);
    for (qint32 const id : {7, 9}) {
        stream << id << qint32(-1) << qint32(-1) << qint32(-1) << date
               << (id == 7 ? QStringLiteral("Long") : QStringLiteral("Short")) << qint32(0);
        if (version >= 2)
            stream << qint32(0);
        if (version >= 5)
            stream << false << QVariant();
        if (version >= 7)
            stream << QString();
        if (version >= 9)
            stream << qint32(0);
        if (version >= 10)
            stream << QString();
        if (version >= 11)
            stream << QVariant(uint(PARSER_TYPE_AIM_CSV));
        if (version >= 15)
            stream << date << date;
        if (version >= 27)
            stream << QVariant(uint(1));
    }
    stream << qint32(laps.size());
    for (LapEntry const& lap : laps) {
        stream << lap.runId << qint32(lap.splits.size());
        for (qint64 const split : lap.splits)
            stream << split;
        stream << QVariant(int(Lap::NORMAL_LAP)) << true << lap.hidden << qint32(0);
        if (version == 1)
            stream << qint32(0);
    }
    return bytes;
}

qint64 totalTime(LapList const& laps)
{
    qint64 total = 0;
    for (JyxReference<Lap> const& lap : laps)
        total += lap->getLapTime();
    return total;
}

// Session 7 lists one lap of no time and then as many laps as the store holds, each of 40 s but
// the last, and after those three more of 18 s between them (one hidden) and another of no time;
// session 9 has one lap before those and one after. Session 7 keeps the laps the store would
// keep, with the others' time added to its last one; a file whose laps add up past the time
// there is is refused. In no case does the user's store change. (A version-1 session past the
// store's laps is refused too, but a version-1 lap looks for its place among all the laps before
// it: such a file takes too long to read for a test.)
TEST_F(CraftedPackageTest, ASessionOfMoreLapsThanTheStoreHoldsKeepsItsTimeOrIsRefused)
{
    constexpr int KEPT = SqliteRun::MAX_LAPS;
    constexpr qint64 DAY = SqliteLap::MAX_RECORD_SPLIT_TIME;
    QList<LapEntry> held{{7, {}}};
    for (int i = 0; i < KEPT; ++i)
        held.append({7, i == KEPT - 1 ? QList<qint64>{15 * SECOND_NS, 24 * SECOND_NS} : QList<qint64>{40 * SECOND_NS}});
    held.insert(100, {9, {30 * SECOND_NS}});
    QList<LapEntry> surplus = held;
    surplus << LapEntry{7, {10 * SECOND_NS}} << LapEntry{9, {31 * SECOND_NS}}
            << LapEntry{7, {3 * SECOND_NS, 4 * SECOND_NS}} << LapEntry{7, {}} << LapEntry{7, {SECOND_NS}, true};
    // Two laps past the kept ones of 60,000 split times of a day each: together more than a
    // 64-bit count of nanoseconds holds.
    QVector<qint64> const days(60000, DAY);
    QList<LapEntry> endless = held;
    endless << LapEntry{7, days.toList()} << LapEntry{7, days.toList()};

    QString const tooLong
        = QStringLiteral("This file is damaged: the laps of session 7 add up to more time than a session can hold.");
    struct Case
    {
        char const* what;
        int version;
        QList<LapEntry> const& laps;
        QString name;
        QString refusal;
    };
    Case const cases[] = {
        {"current version", JyxParser::VERSION, surplus, "laps.jyx", QString()},
        {"laps past the time there is", JyxParser::VERSION, endless, "endless.jyx", tooLong},
    };
    QString const dataTemp = importTemporaryFolder();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray const bytes = lapPackage(c.version, c.laps);
        QString const fileName = path(c.name);
        {
            QFile file(fileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(bytes), bytes.size());
        }
        MessageCatcher messages;
        QString refusal;
        JyxReference<Store> const parsed = import(fileName, JyxParser::DEFAULT_FILE_STORE_THRESHOLD, &refusal);
        // The store says once that it made no lap past the ones it holds.
        EXPECT_EQ(messages.problems(),
            QStringList{QStringLiteral("Cannot create more than %1 laps. Creating only 0.").arg(KEPT)});
        if (!c.refusal.isEmpty()) {
            EXPECT_FALSE(parsed) << "imported";
            if (parsed)
                parsed->close();
            EXPECT_EQ(refusal.toStdString(), c.refusal.toStdString());
        } else {
            ASSERT_TRUE(parsed) << refusal.toStdString();
            QMap<QString, LapList> laps;
            for (JyxReference<::Run> const& run : parsed->getRunsOfAllParsers())
                laps.insert(run->getName(), run->getLaps());
            EXPECT_EQ(laps.keys(), (QStringList{"Long", "Short"}));
            LapList const& kept = laps.value(QStringLiteral("Long"));
            ASSERT_EQ(kept.size(), KEPT);
            EXPECT_EQ(kept.constLast()->getSplitTimes(), (QList<qint64>{15 * SECOND_NS, 42 * SECOND_NS}));
            qint64 fileTime = 0;
            for (LapEntry const& lap : c.laps) {
                if (lap.runId == 7)
                    fileTime += std::accumulate(lap.splits.cbegin(), lap.splits.cend(), qint64(0));
            }
            EXPECT_EQ(totalTime(kept), fileTime);
            EXPECT_EQ(totalTime(laps.value(QStringLiteral("Short"))), 61 * SECOND_NS);
            EXPECT_EQ(laps.value(QStringLiteral("Short")).size(), 2);
            parsed->close();
        }
        EXPECT_EQ(contents(m_user.store).join('\n').toStdString(), m_userContents.join('\n').toStdString());
        EXPECT_EQ(entries(m_temp.path()).join(' ').toStdString(), "");
        EXPECT_EQ(entries(dataTemp).join(' ').toStdString(), "");
        QFile::remove(fileName);
    }
}

} // namespace crafted_packages_test
