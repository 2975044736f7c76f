// The developer tool that lists the driver names of Torvix download containers.

#include "support_TorvixFiles.h"

#include "model/foundation/Exception.h"
#include "tools/TorvixDriverName.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

// The tests of this file live in a namespace of their own, so that the helpers they define
// stay here when the test files are compiled together.
namespace torvix_driver_name_test {

using namespace pellwick::test::torvix;

namespace {

TEST(TorvixDriverName, PathTabNamePerFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto const write = [&](QString const& name, QByteArray const& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QByteArray const sectors(32, '\0');
    QString const first = write("Run1.jyxtvx", container(Header(Header::BRENLOW).driverName("Ann").bytes, &sectors));
    QString const second = write("Run2.jyxtvx", container(Header(Header::DASTIK).driverName("Bo\x01").bytes));

    QString text;
    QTextStream out(&text);
    EXPECT_EQ(getTorvixDriverNameMain({first, second}, out), 0);
    EXPECT_EQ(text.toStdString(), (first + "\tAnn\n" + second + "\tBo1\n").toStdString());

    // A file that cannot be read ends the call, after the lines of the files before it.
    text.clear();
    QString const broken = write("Run3.jyxtvx", "not a container");
    EXPECT_THROW(getTorvixDriverNameMain({first, broken, second}, out), DataException);
    EXPECT_EQ(text.toStdString(), (first + "\tAnn\n").toStdString());
}

} // namespace

} // namespace torvix_driver_name_test
