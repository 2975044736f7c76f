// The package check of a downloaded update, over the Debian packages made of this build by cpack
// (tests/packaging): the package at the program's own version is no update, the same package at
// the next version is one.

#include "update/UpdatePackage.h"

#include "model/platform/ProgramIdentity.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// The one package in a folder of the packages made by the tests.
QString builtPackage(QString const& folder)
{
    QStringList const found = QDir(QStringLiteral(PELLWICK_TEST_PACKAGES "/") + folder)
                                  .entryList({QStringLiteral("pellwick_*.deb")}, QDir::Files);
    return found.size() == 1 ? QStringLiteral(PELLWICK_TEST_PACKAGES "/") + folder + QLatin1Char('/') + found.first()
                             : QString();
}

TEST(BuiltPackage, OnlyTheNextVersionPassesAsAnUpdate)
{
    QDir(UpdatePackage::folder()).removeRecursively();
    ASSERT_TRUE(UpdatePackage::prepareFolder());
    struct Case
    {
        char const* folder;
        int version;
        bool accepted;
    };
    for (Case const& c : {Case{"current", APPLICATION_VERSION, false}, Case{"next", APPLICATION_VERSION + 1, true}}) {
        QString const package = builtPackage(QString::fromLatin1(c.folder));
        ASSERT_FALSE(package.isEmpty()) << c.folder;
        EXPECT_TRUE(package.contains(QStringLiteral("/pellwick_%1_").arg(c.version))) << qPrintable(package);
        // Where and how a download lies.
        QString const downloaded = UpdatePackage::folder() + QStringLiteral("/PellwickUpdate_Built1.deb");
        QFile::remove(downloaded);
        ASSERT_TRUE(QFile::copy(package, downloaded));
        ASSERT_TRUE(QFile::setPermissions(downloaded, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_EQ(UpdatePackage::isNewerVersionOfThisProgram(downloaded), c.accepted) << c.folder;
        // It removes nothing, and needs what the package of the running version needs.
        EXPECT_FALSE(UpdatePackage::removesOrReplacesOthers(downloaded)) << c.folder;
        QProcess dpkg;
        dpkg.start(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), builtPackage(QStringLiteral("current")), QStringLiteral("Depends")});
        ASSERT_TRUE(dpkg.waitForFinished(60000));
        QString const installed = QString::fromUtf8(dpkg.readAllStandardOutput()).trimmed();
        EXPECT_FALSE(installed.isEmpty());
        EXPECT_TRUE(UpdatePackage::dependsOnlyOn(downloaded, installed)) << qPrintable(installed);
    }
    QDir(UpdatePackage::folder()).removeRecursively();
}

} // namespace
