// Runs downloaded from the simulated lap timer on a worker thread, as the download window does it,
// then read by the container reader: what the logger stored comes back as runs.

#include "SimulatedTorvix.h"
#include "support_TorvixFiles.h"
#include "support_TorvixParse.h"

#include "import/channels/LoggerChannelTableSetup.h"
#include "import/torvix/TorvixParser.h"
#include "model/entities/Driver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellwick::test::torvix;
using pellwick::test::MemoryTorvixConnection;
using pellwick::test::SimulatedTorvix;
using pellwick::test::WorkerDownload;
using pellwick::test::chooseAllRuns;

namespace {

// Two runs with different channel layouts and sample counts go through one download, so a mix-up
// of files, headers or columns between them would show in the final checks.
TEST(TorvixDownloadParse, DownloadedRunsParse)
{
    installLoggerChannelTables();
    // Run 1: a Brenlow with RPM; run 2: a Dastik with lambda (port 4) and speed (port 27, tenths).
    QByteArray first = Header(Header::BRENLOW).channel(1, 41).driverName("Ana").bytes;
    for (int i = 0; i < 40; ++i)
        first += le16(quint16(3000 + 10 * i));
    QByteArray second = Header(Header::DASTIK).channel(4, 116).channel(27, 48).driverName("Bo").bytes;
    // Each step appends one 16-bit value per channel, in the order the header declares them: a
    // constant 987 for lambda, then a speed rising from 1000 to 1024. Reading the wrong column
    // would therefore give a flat series.
    for (int i = 0; i < 25; ++i)
        second += le16(987) + le16(quint16(1000 + i));

    SimulatedTorvix logger;
    logger.setParameters(2, 0x180);
    logger.addRecord(0, 0x60000, first);
    logger.addRecord(1, 0x64000, second);
    // The downloaded files live under this directory, which is deleted when the object goes out of
    // scope, so it must outlive the parsing loop.
    QTemporaryDir parent;
    auto* connection = new MemoryTorvixConnection(logger);
    connection->setDownloadParentFolder(parent.path());
    // Stops the test here unless both runs were chosen, because the next line indexes the second
    // one.
    ASSERT_EQ(chooseAllRuns(*connection), 2);
    EXPECT_EQ(connection->getRunsToDownload()[1].driverName, QStringLiteral("Bo"));
    WorkerDownload const download(connection);
    ASSERT_EQ(download.errors, 0);
    ASSERT_FALSE(download.folder.isEmpty());

    InMemory<TorvixParser> const parser;
    struct Expected
    {
        QString file;
        QString driver;
        Channel::Type type;
        int samples;
        double first;
        double last;
    };
    // The last values follow from the loops above: 3000 + 10 * 39 = 3390, and (1000 + 24) / 10 =
    // 102.4.
    for (Expected const& e : {Expected{"Run1.jyxtvx", "Ana", Channel::TYPE_RPM, 40, 3000, 3390},
                              Expected{"Run2.jyxtvx", "Bo", Channel::TYPE_SPEED, 25, 100.0, 102.4}}) {
        Parsed parsed;
        QString const path = download.folder + "/" + e.file;
        parsed.store = parser.parseFile(path, parsed.sourceFiles, {}, parsed.warnings, parsed.unmapped, nullptr, nullptr);
        ASSERT_TRUE(parsed.store) << e.file.toStdString();
        ASSERT_EQ(parsed.store->getRuns().size(), 1);
        parsed.run = parsed.store->getRuns().first();
        EXPECT_EQ(TorvixParser::readDriverNameFromFile(path), e.driver);
        QList<double> const values = parsed.values(e.type);
        // The count must be fatal on mismatch, since first() and last() are not valid on an empty
        // list.
        ASSERT_EQ(values.size(), e.samples) << e.file.toStdString();
        EXPECT_DOUBLE_EQ(values.first(), e.first);
        EXPECT_DOUBLE_EQ(values.last(), e.last);
    }
}

} // namespace
