#include "import/framework/BackgroundChecksum.h"

#include "model/foundation/Exception.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString writeFile(QTemporaryDir const& dir, QString const& name, QByteArray const& bytes)
{
    QString const path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Empty, shorter than one read block, and spanning several blocks with a partial last one.
TEST(BackgroundChecksum, GivesTheFilesDigest)
{
    QTemporaryDir dir;
    QByteArray large((3 << 18) + 517, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 131 + i / 7);
    for (QByteArray const& bytes : {QByteArray(), QByteArray("abc"), large}) {
        QString const path = writeFile(dir, QStringLiteral("f%1.bin").arg(bytes.size()), bytes);
        BackgroundChecksum checksum(path);
        EXPECT_EQ(checksum.result(),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))
            << bytes.size();
    }
}

TEST(BackgroundChecksum, AnUnreadableFileThrowsOnResult)
{
    QTemporaryDir dir;
    BackgroundChecksum checksum(dir.filePath(QStringLiteral("missing.bin")));
    EXPECT_THROW(checksum.result(), DataException);
}

// A parse that fails drops its checksum unasked: the thread stops and is waited for.
TEST(BackgroundChecksum, DroppedUnaskedStopsItsThread)
{
    QTemporaryDir dir;
    QString const path = writeFile(dir, QStringLiteral("big.bin"), QByteArray(8 << 20, 'x'));
    for (int i = 0; i < 20; ++i)
        BackgroundChecksum checksum(path);
    SUCCEED();
}

} // namespace
