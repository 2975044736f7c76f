// Tvx files of the lap timer's PC software, written byte by byte: the container made from their
// two byte ranges, the patterns that find them, and the run read from it with the Tvx file's
// checksum, the container in the data folder's Temp while it is read, and no temporary file left
// behind.

#include "TestSupport.h"
#include "support_GzipFiles.h"
#include "support_TorvixFiles.h"
#include "support_TorvixParse.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/framework/ImportDriver.h"
#include "import/framework/ImportedFiles.h"
#include "import/torvix/TvxParser.h"
#include "model/foundation/Exception.h"
#include "model/foundation/TimeConstants.h"
#include "model/storage/MemoryStore.h"
#include "model/values/Data.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace pellwick::test::torvix;

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace tvx_parser_test {

namespace {

using MemoryTvxParser = InMemory<TvxParser>;

// The blocks of a container as the reader frames it.
struct Blocks
{
    qint32 sectorsSize = -1;
    QByteArray sectors;
    QByteArray data;
};

Blocks blocksOf(QByteArray const& container)
{
    QByteArray const sectorsMagic = magic("TORVIXSectors");
    QByteArray const dataMagic = magic("TORVIXData");
    Blocks blocks;
    EXPECT_TRUE(container.startsWith(sectorsMagic));
    int at = sectorsMagic.size();
    blocks.sectorsSize = qFromLittleEndian<qint32>(container.constData() + at);
    at += 4;
    blocks.sectors = container.mid(at, blocks.sectorsSize);
    at += blocks.sectorsSize;
    EXPECT_EQ(container.mid(at, dataMagic.size()), dataMagic);
    at += dataMagic.size();
    qint32 const dataSize = qFromLittleEndian<qint32>(container.constData() + at);
    at += 4;
    blocks.data = container.mid(at);
    EXPECT_EQ(blocks.data.size(), dataSize);
    return blocks;
}

QString failureOf(QByteArray const& tvx)
{
    try {
        TvxParser::containerFromTvx(tvx);
    } catch (DataException const& e) {
        EXPECT_EQ(e.getCode(), 0);
        return e.getMessage();
    }
    return QStringLiteral("no failure");
}

// A reader that notes, as it opens its scratch store (the container is written by then), what the
// data folder's Temp and the system's temporary folder hold.
class FolderWatchingTvxParser : public MemoryTvxParser
{
public:
    mutable QStringList inDataTemp; // paths below the data folder's Temp, relative to it
    mutable QStringList inSystemTemp;

protected:
    JyxReference<Store> newScratchStore() const override
    {
        QDir const temp(importTemporaryFolder());
        QDirIterator it(
            temp.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            inDataTemp.append(temp.relativeFilePath(it.next()));
        inDataTemp.sort();
        inSystemTemp = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        return MemoryTvxParser::newScratchStore();
    }
};

QByteArray const RECORD = Header(Header::DASTIK).channel(1, 41).bytes + le16(4321) + le16(4322);

TEST(TvxContainer, OffsetAndSectorBytes)
{
    Tvx tvx;
    tvx.sectorsOffset = 0x0190; // bytes 90 01
    tvx.sectorTail = "SECTOR";
    tvx.record = RECORD;
    QByteArray const file = tvx.bytes();
    EXPECT_EQ(file.mid(200 - 125, 2), QByteArray::fromHex("9001"));
    Blocks const blocks = blocksOf(TvxParser::containerFromTvx(file));
    EXPECT_EQ(blocks.sectorsSize, 393216);
    EXPECT_EQ(blocks.sectors.size(), 393216);
    EXPECT_EQ(blocks.sectors.left(400), QByteArray(400, '\0'));
    // The sector bytes and everything after them in the file, up to the block's end.
    QByteArray const copied = file.mid(tvx.sectorBytesAt());
    EXPECT_EQ(blocks.sectors.mid(400, copied.size()), copied);
    EXPECT_TRUE(copied.startsWith("\x01\x01SECTOR"));
    // A short file leaves zeros after what it holds.
    EXPECT_EQ(blocks.sectors.mid(400 + copied.size()), QByteArray(393216 - 400 - copied.size(), '\0'));
    // The data block runs from the header's magic to the end marker inclusive.
    EXPECT_EQ(blocks.data, RECORD + QByteArray::fromHex("80FFFEFC"));
}

TEST(TvxContainer, OffsetZeroCopiesTheWholeArea)
{
    Tvx tvx;
    tvx.record = RECORD;
    tvx.after = QByteArray(400000, '\x44');
    Blocks const blocks = blocksOf(TvxParser::containerFromTvx(tvx.bytes()));
    EXPECT_EQ(blocks.sectors, tvx.bytes().mid(tvx.sectorBytesAt(), 393216));
}

TEST(TvxContainer, SectorsStartNeedsTheFullPattern)
{
    // A start pattern followed by other bytes at a fixed position is passed over; one that differs
    // only where the full pattern leaves bytes open is taken.
    QByteArray wrongFixed = SECTORS_START_FULL;
    wrongFixed[16] = '\x01'; // a 00 of the full pattern
    QByteArray wrongOpen = SECTORS_START_FULL;
    wrongOpen[14] = '\x77'; // an FF of the full pattern
    Tvx tvx;
    tvx.record = RECORD;
    tvx.sectorTail = "REAL";

    tvx.beforeSectors = wrongFixed + "DECOY";
    Blocks const skipped = blocksOf(TvxParser::containerFromTvx(tvx.bytes()));
    EXPECT_TRUE(skipped.sectors.startsWith("\x01\x01REAL"));

    tvx.beforeSectors = wrongOpen + "OPEN";
    Blocks const taken = blocksOf(TvxParser::containerFromTvx(tvx.bytes()));
    EXPECT_TRUE(taken.sectors.startsWith("\x01\x01OPEN"));

    // A pattern whose 35 bytes would run past the end of the file does not match.
    EXPECT_EQ(failureOf(QByteArray(200, '\0') + SECTORS_OFFSET_FLAG + SECTORS_START_FULL.left(30)),
        "I could not find the sectors start.");
}

TEST(TvxContainer, EndAndStartMarkers)
{
    QByteArray const endB = QByteArray::fromHex("80FFFEFB");
    QByteArray const start = QByteArray::fromHex("80FFFEFD");
    // End marker A wins over an earlier B; of several starts before the end, the last one.
    Tvx tvx;
    tvx.beforeData = start + "OLD" + endB + "B";
    tvx.record = RECORD;
    tvx.after = start + "LATER" + QByteArray::fromHex("80FFFEFC");
    EXPECT_EQ(blocksOf(TvxParser::containerFromTvx(tvx.bytes())).data, RECORD + QByteArray::fromHex("80FFFEFC"));

    // Without A, B ends the data.
    tvx.endMarker = endB;
    tvx.beforeData.clear();
    tvx.after.clear();
    EXPECT_EQ(blocksOf(TvxParser::containerFromTvx(tvx.bytes())).data, RECORD + endB);
}

TEST(TvxContainer, MissingPiecesAreNamed)
{
    Tvx tvx;
    tvx.record = RECORD;
    QByteArray const good = tvx.bytes();
    QByteArray noOffset = good;
    noOffset.replace(SECTORS_OFFSET_FLAG, QByteArray(SECTORS_OFFSET_FLAG.size(), '\0'));
    QByteArray noStart = good;
    noStart.replace(SECTORS_START_FLAG, QByteArray(SECTORS_START_FLAG.size(), '\0'));
    QByteArray noEnd = good;
    noEnd.replace(QByteArray::fromHex("80FFFEFC"), QByteArray(4, '\0'));
    // The only start marker lies after the end marker.
    Tvx late;
    late.record = QByteArray("x");
    late.after = RECORD;

    EXPECT_EQ(failureOf(noOffset), "I could not find the sectors offset.");
    // The offset pattern fewer than 125 bytes into the file leaves no room for the offset.
    EXPECT_EQ(failureOf(good.mid(76)), "I could not find the sectors offset.");
    EXPECT_EQ(failureOf(good.mid(75)), "no failure");
    EXPECT_EQ(failureOf(noStart), "I could not find the sectors start.");
    EXPECT_EQ(failureOf(noEnd), "I could not find the end of the data.");
    EXPECT_EQ(failureOf(late.bytes()), "I could not find the start of the data.");
}

class TvxParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installLoggerChannelTables();
        ASSERT_TRUE(m_folder.isValid());
    }

    // Nothing left in the system's temporary folder nor in the data folder's Temp.
    bool nothingLeft() const
    {
        return m_temp.left().isEmpty()
            && QDir(importTemporaryFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QString write(QByteArray const& bytes)
    {
        QString const path = m_folder.filePath("Session.TVX");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    MemoryTvxParser m_parser;
    QTemporaryDir m_folder;
    // Temporary folders of the parse go to a folder of the test's own.
    TemporaryFolderRedirect m_temp{m_folder.filePath("tmp")};
};

TEST_F(TvxParserTest, RunCarriesTheChecksumOfTheTvxFile)
{
    EXPECT_TRUE(m_parser.parsesExtension(".TvX"));
    EXPECT_EQ(m_parser.getType(), PARSER_TYPE_TVX);
    Tvx tvx;
    tvx.record = RECORD;
    QByteArray const bytes = tvx.bytes();
    QString const path = write(bytes);
    QList<QString> sources;
    QMap<QString, QStringList> warnings{{"other.tvx", {"kept"}}};
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = m_parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
    ASSERT_TRUE(store);
    RunList const runs = store->getRuns();
    ASSERT_EQ(runs.size(), 1);
    QString const checksum = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(runs.first()->getSourceFileChecksum(), checksum);
    EXPECT_EQ(m_parser.predictChecksum(path), checksum);
    JyxReference<Channel> const rpm = runs.first()->getChannelsWithData().getFirstChannelWithType(Channel::TYPE_RPM);
    ASSERT_TRUE(rpm);
    // The record's two samples (the end marker's bytes, copied with the record, give none).
    QVector<Measurement> const samples = runs.first()->getData(rpm, false)->getRawValues();
    ASSERT_EQ(samples.size(), 2);
    EXPECT_EQ(samples.at(0).value, 4321);
    EXPECT_EQ(samples.at(1).value, 4322);
    // The container is no source file; the entry of the Tvx file, empty, replaced nothing else.
    EXPECT_EQ(sources, QList<QString>{path});
    // Other files' warnings stay; a file without any gets no entry.
    EXPECT_EQ(warnings, (QMap<QString, QStringList>{{"other.tvx", {"kept"}}}));
    EXPECT_TRUE(nothingLeft());
    store->close();
}

// The end marker that closes the copied data is no sample, with either marker, whether its four
// bytes make whole records (one two-byte channel) or part of one (three): every series ends with
// the last record.
TEST_F(TvxParserTest, TheEndMarkerIsNoSample)
{
    QByteArray const oneChannel = Header(Header::DASTIK).channel(1, 41).bytes + le16(4321) + le16(4322);
    // Speed on port 27, lambda on port 4, steering on port 10: six bytes a record.
    QByteArray const threeChannels = Header(Header::DASTIK).channel(27, 48).channel(4, 116).channel(10, 142).bytes
        + le16(987) + le16(600) + le16(1000) + le16(988) + le16(601) + le16(1001);
    struct Case
    {
        char const* name;
        QByteArray record;
        QByteArray endMarker;
        int channels;
    };
    Case const cases[] = {
        {"one channel, marker A", oneChannel, QByteArray::fromHex("80FFFEFC"), 1},
        {"one channel, marker B", oneChannel, QByteArray::fromHex("80FFFEFB"), 1},
        {"three channels, marker A", threeChannels, QByteArray::fromHex("80FFFEFC"), 3},
        {"three channels, marker B", threeChannels, QByteArray::fromHex("80FFFEFB"), 3},
    };
    qint64 const period = 50 * TD_ONE_MSECOND;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Tvx tvx;
        tvx.record = c.record;
        tvx.endMarker = c.endMarker;
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        JyxReference<Store> const store
            = m_parser.parseFile(write(tvx.bytes()), sources, {}, warnings, unmapped, nullptr, nullptr);
        RunList const runs = store->getRuns();
        ASSERT_EQ(runs.size(), 1);
        JyxReference<::Run> const run = runs.first();
        ChannelSet const channels = run->getChannelsWithData();
        EXPECT_EQ(channels.size(), c.channels);
        for (JyxReference<Channel> const& channel : channels) {
            QVector<Measurement> const samples = run->getData(channel, false)->getRawValues();
            EXPECT_EQ(samples.size(), 2) << channel->getDisplayName().toStdString();
            if (samples.size() < 2)
                continue;
            EXPECT_EQ(samples.at(0).time, 0);
            EXPECT_EQ(samples.at(1).time, period);
        }
        if (JyxReference<Channel> const rpm = channels.getFirstChannelWithType(Channel::TYPE_RPM)) {
            QVector<Measurement> const samples = run->getData(rpm, false)->getRawValues();
            EXPECT_EQ(samples.at(0).value, 4321);
            EXPECT_EQ(samples.at(1).value, 4322);
        }
        store->close();
    }
}

TEST_F(TvxParserTest, WarningsOfTheRunAreFiledUnderTheTvxFile)
{
    pellwick::test::MessageCatcher catcher;
    Tvx tvx;
    tvx.record = Header(3).channel(1, 41).bytes + le16(1);
    QString const path = write(tvx.bytes());
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = m_parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
    EXPECT_EQ(warnings, (QMap<QString, QStringList>{{path,
                            {"This file was created on an unsupported device. It was created using device type: 3"}}}));
    store->close();
}

TEST_F(TvxParserTest, FilesOverSixtyFourMiBAreRefusedUnread)
{
    // A good Tvx file padded with zeros after its end marker, through the import driver: at
    // 64 MiB it is read, one byte more and it is refused before it is held.
    Tvx tvx;
    tvx.record = RECORD;
    QByteArray const bytes = tvx.bytes();
    qint64 const limit = qint64(64) << 20;
    JyxReference<Store> const user(new MemoryStore);
    for (qint64 const size : {limit, limit + 1}) {
        SCOPED_TRACE(size);
        QString const path = m_folder.filePath(QString("Padded%1.tvx").arg(size));
        ASSERT_TRUE(pellwick::test::writeWithZeros(path, bytes, size - bytes.size()));
        QList<QString> sources;
        QMap<QString, QStringList> warnings;
        QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
        try {
            JyxReference<Store> const store
                = ImportDriver().parseFile(path, sources, warnings, unmapped, user, nullptr, nullptr);
            EXPECT_EQ(size, limit);
            EXPECT_EQ(store->getRunsOfAllParsers().size(), 1);
            store->close();
        } catch (DataException const& e) {
            EXPECT_EQ(size, limit + 1);
            EXPECT_EQ(e.getMessage(), "This file is larger than a Tvx file can be (64 MiB).");
        }
        EXPECT_TRUE(user->getRunsOfAllParsers().isEmpty());
    }
    user->close();
}

// The container lies in a folder of its own in the data folder's Temp (which the program empties
// at start-up), never in the system's temporary folder, and goes with the parse.
TEST_F(TvxParserTest, ContainerIsWrittenInTheDataFoldersTemp)
{
    Tvx tvx;
    tvx.record = RECORD;
    QString const path = write(tvx.bytes());
    FolderWatchingTvxParser parser;
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    JyxReference<Store> const store = parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
    ASSERT_EQ(parser.inDataTemp.size(), 2);
    EXPECT_TRUE(parser.inDataTemp.at(0).startsWith("tvx-")) << parser.inDataTemp.at(0).toStdString();
    EXPECT_EQ(parser.inDataTemp.at(1), parser.inDataTemp.at(0) + "/Data.jyxtvx");
    EXPECT_EQ(parser.inSystemTemp, QStringList());
    EXPECT_EQ(store->getRuns().size(), 1);
    store->close();
    EXPECT_TRUE(nothingLeft());
}

TEST_F(TvxParserTest, TemporaryFolderIsGoneAfterAFailure)
{
    // A data record too short for a run header fails in the container reader.
    Tvx tvx;
    tvx.record = RECORD.left(100);
    QString const path = write(tvx.bytes());
    QList<QString> sources;
    QMap<QString, QStringList> warnings;
    QMap<JyxReference<::Run>, ParserUnmappedData> unmapped;
    try {
        m_parser.parseFile(path, sources, {}, warnings, unmapped, nullptr, nullptr);
        ADD_FAILURE() << "no failure";
    } catch (DataException const& e) {
        EXPECT_EQ(e.getMessage(), "Unable to read session header");
    }
    EXPECT_TRUE(nothingLeft());
    EXPECT_EQ(sources, QList<QString>{path});
    EXPECT_TRUE(warnings.isEmpty());
}

} // namespace

} // namespace tvx_parser_test
