// The Femlox box files of a logger volume: which names load, the box checks, and a save that
// checks the volume, backs up, writes and removes only what it loaded.

#include "setup/FemloxConfigurationList.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace DramoSensors;

namespace {

// A box file without sensor records: "FMcf", version 1, the active flag (big-endian).
QByteArray boxFile(bool active)
{
    return QByteArray("FMcf") + QByteArray::fromHex("00000001") + QByteArray::fromHex(active ? "00000001" : "00000000");
}

// Sets up a temporary logger volume for each test, with helpers to write, read and list its Setup
// folder. The list is driven through its own methods here, without clicking on rows.
class FemloxConfigurationListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // The tests write straight into Setup, and opening a file does not create its folder.
        QDir(m_root.path()).mkpath(QStringLiteral("Setup"));
        m_device.bsdName = QStringLiteral("sdb1");
        m_device.volumeName = QStringLiteral("DRAMO");
        m_device.mountPath = m_root.path();
    }

    void write(QString const& name, QByteArray const& bytes)
    {
        QFile file(setup() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray read(QString const& name)
    {
        QFile file(setup() + name);
        // A file that cannot be opened reads as empty. The tests compare with non-empty contents,
        // so a missing file fails them as well.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString setup() const { return m_root.path() + QStringLiteral("/Setup/"); }
    // Sorted by name, so that tests can compare the whole folder, backups included, with a fixed
    // list.
    QStringList listing() const { return QDir(setup()).entryList(QDir::Files, QDir::Name); }

    // Only the icons of other windows' resources may be reported missing.
    void TearDown() override
    {
        for (QString const& problem : m_catcher.problems())
            EXPECT_TRUE(problem.startsWith(QStringLiteral("Unknown icon: "))) << problem.toStdString();
    }

    pellwick::test::MessageCatcher m_catcher;
    QTemporaryDir m_root;
    Device m_device;
};

// Keeps the order of the list, so the tests check the sorting along with the numbers.
QList<unsigned short> serials(FemloxConfigurationList const& list)
{
    QList<unsigned short> result;
    for (FemloxBoxConfiguration const& box : list.configurations())
        result.append(box.getSerialNumber());
    return result;
}

TEST_F(FemloxConfigurationListTest, ListsBoxesAndAnyButNeverFactoryOrStrayNames)
{
    // Three of the six names load. "abcde" is no number, and 70000 does not fit into 16 bits; cut
    // down it would turn up as box 4464.
    for (QString name : {"Femlox_12345.bin", "Femlox_00007.bin", "Femlox_Default.bin", "Femlox_Factory.bin",
             "Femlox_abcde.bin", "Femlox_70000.bin"})
        write(name, boxFile(true));
    FemloxConfigurationList list;
    list.loadConfigurations(ChannelSet(), m_device);
    // Written as 12345 before 7, the boxes come out in rising order, with Any last.
    EXPECT_EQ(serials(list), (QList<unsigned short>{7, 12345, SERIAL_ANY}));
    EXPECT_FALSE(list.hasMultipleWildcardConfigurations());
}

TEST_F(FemloxConfigurationListTest, ChecksMissingDuplicateAndAny)
{
    FemloxConfigurationList list;
    // These checks work on the boxes in memory, so no volume is loaded. A single Any box is
    // allowed and is not a missing number.
    list.setConfigurations({FemloxBoxConfiguration(7), FemloxBoxConfiguration(SERIAL_ANY)});
    EXPECT_FALSE(list.hasMissingSerialNumbers());
    EXPECT_FALSE(list.hasMatchingSerialNumbers());
    EXPECT_FALSE(list.hasMultipleWildcardConfigurations());
    // One list sets off all three checks: 7 appears twice, one box has no number and two are Any.
    list.setConfigurations({FemloxBoxConfiguration(7), FemloxBoxConfiguration(7), FemloxBoxConfiguration(SERIAL_NONE),
        FemloxBoxConfiguration(SERIAL_ANY), FemloxBoxConfiguration(SERIAL_ANY)});
    EXPECT_TRUE(list.hasMissingSerialNumbers());
    EXPECT_TRUE(list.hasMatchingSerialNumbers());
    EXPECT_TRUE(list.hasMultipleWildcardConfigurations());
}

TEST_F(FemloxConfigurationListTest, SaveRewritesLoadedFilesAndLeavesOthersAlone)
{
    write(QStringLiteral("Femlox_00007.bin"), boxFile(false));
    write(QStringLiteral("Femlox_00009.bin"), boxFile(true));
    write(QStringLiteral("Femlox_Factory.bin"), boxFile(true));
    write(QStringLiteral("Femlox_abcde.bin"), QByteArray("not ours"));
    FemloxConfigurationList list;
    list.loadConfigurations(ChannelSet(), m_device);
    ASSERT_EQ(serials(list), (QList<unsigned short>{7, 9}));
    EXPECT_FALSE(list.configurations().at(0).isActive());

    // Box 9 deleted, an Any box added.
    QList<FemloxBoxConfiguration> boxes = list.configurations();
    boxes.removeAt(1);
    boxes.append(FemloxBoxConfiguration(SERIAL_ANY));
    list.setConfigurations(boxes);
    ASSERT_TRUE(list.saveConfigurations());
    // Box 7 was rewritten and box 9 removed, and each left its old content as a ".bak". The
    // default file is new and has none. The factory file and the stray name were not loaded, so
    // they are neither changed nor backed up.
    EXPECT_EQ(listing(),
        (QStringList{"Femlox_00007.bin", "Femlox_00007.bin.bak", "Femlox_00009.bin.bak", "Femlox_Default.bin",
            "Femlox_Factory.bin", "Femlox_abcde.bin"}));
    EXPECT_EQ(read(QStringLiteral("Femlox_00007.bin")), boxFile(false)); // stays inactive
    EXPECT_EQ(read(QStringLiteral("Femlox_Default.bin")), boxFile(true));
    EXPECT_EQ(read(QStringLiteral("Femlox_abcde.bin")), QByteArray("not ours"));
}

TEST_F(FemloxConfigurationListTest, SaveWithoutTheVolumeChangesNothing)
{
    write(QStringLiteral("Femlox_00007.bin"), boxFile(true));
    FemloxConfigurationList list;
    list.loadConfigurations(ChannelSet(), m_device);
    // Renaming the folder after loading stands for a volume that has gone away. The save has to
    // notice this and must not create a new Setup folder at the old path.
    QDir(m_root.path()).rename(QStringLiteral("Setup"), QStringLiteral("Gone"));
    EXPECT_FALSE(list.saveConfigurations());
    EXPECT_FALSE(QDir(setup()).exists());
    EXPECT_TRUE(QFile::exists(m_root.path() + QStringLiteral("/Gone/Femlox_00007.bin")));
    // No backup exists either, so the save gave up before it touched the first file.
    EXPECT_FALSE(QFile::exists(m_root.path() + QStringLiteral("/Gone/Femlox_00007.bin.bak")));
}

TEST_F(FemloxConfigurationListTest, LinksAreReplacedNotFollowed)
{
    // The target lies beside the Setup folder, where the list has no business writing.
    QString outside = m_root.path() + QStringLiteral("/outside.bin");
    {
        // The scope closes the file, so its content is on disk before the link is made.
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("outside");
    }
    ASSERT_TRUE(QFile::link(outside, setup() + QStringLiteral("Femlox_00007.bin")));
    FemloxConfigurationList list;
    list.loadConfigurations(ChannelSet(), m_device);
    // The name is a valid one for box 7, yet a link is not loaded.
    EXPECT_TRUE(list.configurations().isEmpty());
    list.setConfigurations({FemloxBoxConfiguration(7)});
    ASSERT_TRUE(list.saveConfigurations());
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A write through the link would have changed this file. Instead, the link gave way to a
    // regular file with the box's content, as the next two checks show.
    EXPECT_EQ(file.readAll(), QByteArray("outside"));
    EXPECT_FALSE(QFileInfo(setup() + QStringLiteral("Femlox_00007.bin")).isSymLink());
    EXPECT_EQ(read(QStringLiteral("Femlox_00007.bin")), boxFile(true));
}

} // namespace
