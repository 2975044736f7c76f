#pragma once
// Files of a logger volume's "Setup" folder for the setup tests: hand-written fixtures
// (tests/data/dramo, written by make_setup_files.py) and bytes given in hex.

#include "QStringPrinter.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <ostream>

// GoogleTest prints byte arrays (hex dumps of files) as their text.
inline void PrintTo(QByteArray const& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}

namespace setupfiles {

// The file's bytes; empty when it cannot be read.
inline QByteArray readBytes(QString const& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the bytes, making the file's folder first.
inline bool writeBytes(QString const& path, QByteArray const& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A fixture of tests/data/dramo.
inline QByteArray dramoFixture(QString const& name)
{
    return readBytes(pellwick::test::testDataPath(QStringLiteral("dramo/") + name));
}

// Bytes written as hex digits; spaces between them are skipped.
inline QByteArray hexBytes(char const* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

} // namespace setupfiles
