// The import buttons: Import all and Import new only around duplicates, a close during the
// loop, and the backup copies of the source files.

#include "support_ImportFixture.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>

using namespace pellwick::test;

namespace {

using ImportAll = ImportFixture;

TEST_F(ImportAll, StopsAtADuplicateAndNewOnlySkipsThem)
{
    QString const stored = write("z.fake", "3");
    importAll({stored});
    ASSERT_EQ(store->getRuns().size(), 3);

    auto widget = start({write("a.fake", "2"), stored});
    QSignalSpy finished(widget.get(), &ImportWidget::finished);
    // Runs until the loop gives the controls back at the duplicate.
    widget->doImportAll(false);
    while (widget->getBusyDepth() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // a1 and a2 are in; z1 is a stored duplicate and stays on screen.
    EXPECT_EQ(store->getRuns().size(), 5);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(widget->form()->buttonImportLeaveOnDevice->text(), "I&mport duplicate session");
    EXPECT_TRUE(widget->form()->tabLayoutRunInfoChannels->isEnabled());
    EXPECT_TRUE(widget->form()->buttonImportLeaveOnDevice->isEnabled());

    // Started on a duplicate, "Import new only" runs to the end and writes none of them.
    EXPECT_TRUE(waitUntilFinished(widget.get(), [&] { widget->doImportAll(true); }));
    EXPECT_EQ(store->getRuns().size(), 5);
}

TEST_F(ImportAll, SingleImportAfterANewOnlyBatchImportsTheDuplicate)
{
    QString const stored = write("z.fake", "2");
    importAll({stored});
    auto widget = start({write("a.fake", "1"), stored});
    widget->doImportAll(true);
    while (widget->getBusyDepth() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The batch imported a1 and stopped at the stored z1.
    ASSERT_EQ(store->getRuns().size(), 3);
    QTest::mouseClick(widget->form()->buttonImportLeaveOnDevice, Qt::LeftButton);
    EXPECT_EQ(store->getRuns().size(), 4);
}

TEST_F(ImportAll, ImportAllOnADuplicateImportsDuplicatesToo)
{
    QString const stored = write("z.fake", "2");
    importAll({stored});
    importAll({stored});
    EXPECT_EQ(store->getRuns().size(), 4);
}

class ClosingImportWidget : public ImportWidget
{
public:
    int copies = 0;

protected:
    void runCopied(RunRef const&) override
    {
        ++copies;
        if (copies == 1)
            close();
    }
};

TEST_F(ImportAll, CloseDuringTheLoopFinishesTheRunFirst)
{
    ClosingImportWidget widget;
    widget.setParsers({&parser});
    widget.setActualStore(store);
    widget.setFileNames({write("a.fake", "3")});
    widget.loadFirstFile();
    QSignalSpy finished(&widget, &ImportWidget::finished);
    EXPECT_TRUE(waitUntilFinished(&widget, [&] { widget.doImportAll(false); }));
    EXPECT_EQ(widget.copies, 1);
    ASSERT_EQ(store->getRuns().size(), 1);
    EXPECT_EQ(widget.getImportedRuns().size(), 1);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ImportAll, IgnoreWritesNothing)
{
    auto widget = start({write("a.fake", "2")});
    QTest::mouseClick(widget->form()->buttonIgnoreRun, Qt::LeftButton);
    QTest::mouseClick(widget->form()->buttonIgnoreRun, Qt::LeftButton);
    EXPECT_TRUE(store->getRuns().isEmpty());
    EXPECT_TRUE(store->getDrivers().isEmpty());
    EXPECT_TRUE(store->getTrackLayouts().isEmpty());
}

QStringList filesBelow(QString const& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}

QByteArray contentOf(QString const& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST_F(ImportAll, BackupsNeverOverwriteAndLoseNoFile)
{
    QTemporaryDir first;
    QTemporaryDir second;
    auto make = [](QTemporaryDir const& dir, QByteArray const& content) {
        QFile file(dir.filePath("run.csv"));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return file.fileName();
    };
    QString const a = make(first, "first");
    QString const b = make(second, "second");

    // By checksum: the first copy stays.
    ImportWidget::backupFiles("0123abcd", {a});
    ImportWidget::backupFiles("0123abcd", {b});
    EXPECT_EQ(contentOf(work.filePath("ImportedFiles/0123abcd/run.csv")), "first");

    // Two failures within one second: both files are kept.
    ImportWidget::backupFiles(QString(), {a});
    ImportWidget::backupFiles(QString(), {b});
    QStringList const unimported = filesBelow(work.filePath("UnimportedFiles"));
    ASSERT_EQ(unimported.size(), 2);
    QSet<QByteArray> contents;
    for (QString const& file : unimported)
        contents.insert(contentOf(work.filePath("UnimportedFiles/" + file)));
    EXPECT_EQ(contents, (QSet<QByteArray>{"first", "second"}));

    // A checksum that is no plain folder name never becomes a path.
    for (QString const& bad : QStringList{"../escape", "a/b", "..", QString(129, QChar(0x61)), "abc\n"}) {
        ImportWidget::backupFiles(bad, {a});
        EXPECT_FALSE(QFileInfo::exists(work.filePath("escape"))) << bad.toStdString();
    }
    EXPECT_EQ(filesBelow(work.filePath("ImportedFiles")), QStringList{"0123abcd/run.csv"});
    EXPECT_EQ(filesBelow(work.filePath("UnimportedFiles")).size(), 7);
}

TEST_F(ImportAll, ParsesBackUpTheirSourceFiles)
{
    // A file that fails while it is read, and files refused before anything of them is read: a
    // compressed file holding another, an archive that no parser takes. Each is kept.
    ReportWatcher watcher;
    QString const good = write("good.fake", "1");
    auto widget = start({write("bad.fake", "fail"), write("deep.fake.gz.gz", "not inflated"),
        write("damaged.zip", "PK no archive"), good});
    RunRef const run = widget->getCurrentRun();
    ASSERT_TRUE(run);
    EXPECT_EQ(filesBelow(work.filePath("ImportedFiles")), QStringList{run->getSourceFileChecksum() + "/good.fake"});
    QStringList kept;
    for (QString const& file : filesBelow(work.filePath("UnimportedFiles")))
        kept.append(QFileInfo(file).fileName());
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"bad.fake", "damaged.zip", "deep.fake.gz.gz"}));
}

} // namespace
