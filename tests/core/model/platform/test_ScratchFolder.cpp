// The scratch folder made and emptied in whatever shape it was found: what a link in its place
// points to always stays.

#include "model/platform/ScratchFolder.h"

#include "QStringPrinter.h"
#include "TestSupport.h"
#include "WithoutFileAccessOverride.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

using pellwick::test::MessageCatcher;

// Makes the parent folders first, so a test can name a file deep inside folders that are not there
// yet. A failing ASSERT_TRUE leaves this function alone: the caller goes on, with the failure
// recorded.
void writeFile(QString const& path, QByteArray const& contents)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A file that cannot be opened reads as "(missing)", so it is not mistaken for an empty one and
// shows plainly in a failed comparison.
QByteArray readFile(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// QDir::System is needed to list links that point to nothing, QDir::Hidden for names such as
// ".hidden". The order by name lets the result be compared with a fixed list.
QStringList entries(QString const& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// A data folder and, beside it, a folder of the user's own: files and a subfolder.
class ScratchFolder : public ::testing::Test
{
protected:
    // The data folder is left unmade: a missing one is among the states tested, so each test
    // builds what it needs there.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeFile(user("lap.csv"), "Time,Speed\n");
        writeFile(user("videos/onboard.mp4"), "video");
    }
    QString user(QString const& name = QString()) const
    {
        return name.isEmpty() ? m_dir.filePath("user") : m_dir.filePath("user/" + name);
    }
    QString temp(QString const& name = QString()) const
    {
        return name.isEmpty() ? m_dir.filePath("data/Temp") : m_dir.filePath("data/Temp/" + name);
    }
    // Looks at the names and at the contents of both files, one of them in the subfolder, so a
    // removal that went through a link shows at either depth.
    void expectUsersFilesStay() const
    {
        EXPECT_EQ(entries(user()), (QStringList{"lap.csv", "videos"}));
        EXPECT_EQ(readFile(user("lap.csv")), "Time,Speed\n");
        EXPECT_EQ(readFile(user("videos/onboard.mp4")), "video");
    }
    // isDir() follows links and would be true for a link to the user's folder; isSymLink() rules
    // that out.
    bool isPlainFolder() const
    {
        QFileInfo const info(temp());
        return info.isDir() && !info.isSymLink();
    }

    QTemporaryDir m_dir;
};

struct Shape
{
    char const* what;
    // Runs after the data folder was removed, so it has to make that folder itself where the shape
    // needs it.
    std::function<void()> make;
    QStringList keptByEnsure; // what ensureScratchFolder leaves in the folder
    int warnings; // one for a link in the folder's place
};

} // namespace

TEST_F(ScratchFolder, WhatALinkInItsPlacePointsToStays)
{
    // Gives back a function instead of making the link at once, because the loop clears the data
    // folder before every use. The paths are captured by value, as they outlive this call.
    auto link = [](QString const& target, QString const& at) {
        return [target, at] {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(at).path()));
            ASSERT_TRUE(QFile::link(target, at));
        };
    };
    // The relative target "../user" is read from the folder that holds the link, data, and so
    // leads to the same place as the absolute one.
    QList<Shape> const shapes = {
        {"missing, its data folder too", [] {}, {}, 0},
        {"a folder of leftovers and a link to the user's folder",
            [this] {
                writeFile(temp("import-1/file.drk"), "left over");
                writeFile(temp(".hidden"), "left over");
                // A link below the top level: emptying has to take away the link itself and not go
                // into the folder behind it.
                ASSERT_TRUE(QFile::link(user(), temp("import-1/linked")));
            },
            {".hidden", "import-1"}, 0},
        {"a link to the user's folder", link(user(), temp()), {}, 1},
        {"a link to the user's folder, relative", link(QStringLiteral("../user"), temp()), {}, 1},
        {"a link to a user's file", link(user("lap.csv"), temp()), {}, 1},
        {"a link to nothing", link(m_dir.filePath("gone"), temp()), {}, 1},
    };
    for (Shape const& shape : shapes) {
        for (bool const renew : {false, true}) {
            SCOPED_TRACE(std::string(shape.what) + (renew ? ", emptied" : ", made"));
            // Both functions start from a newly made shape. A data folder that does not exist
            // counts as removed.
            QDir(m_dir.filePath("data")).removeRecursively();
            shape.make();
            MessageCatcher messages;
            EXPECT_TRUE(renew ? renewScratchFolder(temp()) : ensureScratchFolder(temp()));
            EXPECT_TRUE(isPlainFolder());
            EXPECT_EQ(entries(temp()), renew ? QStringList() : shape.keptByEnsure);
            expectUsersFilesStay();
            // An ASSERT, because first() below needs a message to be there.
            ASSERT_EQ(messages.problems().size(), shape.warnings);
            if (shape.warnings > 0) {
                EXPECT_TRUE(messages.problems().first().contains(temp())) << messages.problems().first().toStdString();
            }
        }
    }
}

TEST_F(ScratchFolder, AFileInItsPlaceStaysAndIsNoFolder)
{
    writeFile(temp(), "someone's file");
    EXPECT_FALSE(ensureScratchFolder(temp()));
    EXPECT_FALSE(renewScratchFolder(temp()));
    EXPECT_EQ(readFile(temp()), "someone's file");
}

// Emptying says whether the folder is empty after it: entries that cannot be removed stay, with a
// warning that names one and says why, and the result is false. A folder emptied that cannot
// itself be removed, or one that is read-only and empty (made anew), is emptied.
TEST_F(ScratchFolder, WhatCannotBeRemovedIsToldAndTheResultSaysSo)
{
    // Without the write right a folder can be listed and entered, but no entry can be added to it
    // or removed from it.
    QFileDevice::Permissions const READ_ONLY = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    QFileDevice::Permissions const WRITABLE = READ_ONLY | QFileDevice::WriteOwner;
    struct Case
    {
        char const* what;
        QStringList files; // in the folder
        // The lock holds for direct entries alone. With Temp locked, "import-1" has to stay; with
        // data locked, Temp itself cannot go but its leftovers can.
        QString readOnly; // a folder made read-only
        bool emptied;
        QStringList left;
    };
    Case const cases[] = {
        {"a read-only folder of leftovers", {"import-1/file.drk", "left.tmp"}, temp(), false, {"import-1", "left.tmp"}},
        {"in a read-only data folder", {"import-1/file.drk", "left.tmp"}, m_dir.filePath("data"), true, {}},
        {"a read-only folder, empty", {}, temp(), true, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_dir.filePath("data")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(temp()));
        for (QString const& file : c.files)
            writeFile(temp(file), "left over");
        // Comes after the files are written, since a locked folder would refuse them.
        ASSERT_TRUE(QFile::setPermissions(c.readOnly, READ_ONLY));
        MessageCatcher messages;
        bool emptied;
        {
            // Covers just the one call. A process with root's rights passes over file permissions,
            // and then nothing here would be refused.
            pellwick::test::WithoutFileAccessOverride const asAUser;
            emptied = renewScratchFolder(temp());
        }
        // Given back before the checks, so that the next round and the end of the test can remove
        // the folders whatever the checks find.
        ASSERT_TRUE(QFile::setPermissions(c.readOnly, WRITABLE));
        EXPECT_EQ(emptied, c.emptied);
        EXPECT_TRUE(isPlainFolder());
        EXPECT_EQ(entries(temp()), c.left);
        if (c.emptied) {
            EXPECT_TRUE(messages.problems().isEmpty()) << messages.problems().join('\n').toStdString();
        } else {
            ASSERT_EQ(messages.problems().size(), 1);
            QString const warning = messages.problems().first();
            EXPECT_TRUE(warning.contains(temp() + " could not be emptied")) << warning.toStdString();
            EXPECT_TRUE(warning.contains("Permission denied")) << warning.toStdString();
        }
        expectUsersFilesStay();
    }
}
