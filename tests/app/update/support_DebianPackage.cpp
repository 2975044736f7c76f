/*
 * Builds small Debian packages by writing a control file and a filler file into a temporary folder
 * tree and running dpkg-deb over it. The finished bytes are kept in a table for the life of the
 * process, so a repeated call with the same arguments does not run the tool again. Any step that
 * fails ends the test program through qFatal, so a caller never sees a partial package.
 */
#include "support_DebianPackage.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

namespace pellwick::test {

namespace {

void writeFile(QString const& path, QByteArray const& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("Cannot write %s", qPrintable(path));
}

} // namespace

QByteArray debianPackage(QString const& package, QString const& version, int fillerBytes, QString const& extraFields)
{
    static QHash<QString, QByteArray> built;
    QString const key = QStringLiteral("%1 %2 %3 %4").arg(package, version).arg(fillerBytes).arg(extraFields);
    auto const found = built.constFind(key);
    if (found != built.constEnd())
        return found.value();

    QTemporaryDir folder;
    QDir const root(folder.filePath(QStringLiteral("root")));
    if (!folder.isValid() || !QDir().mkpath(root.filePath(QStringLiteral("DEBIAN")))
        || !QDir().mkpath(root.filePath(QStringLiteral("usr/share/doc/") + package)))
        qFatal("Cannot make the package folder");
    writeFile(root.filePath(QStringLiteral("DEBIAN/control")),
        QStringLiteral("Package: %1\nVersion: %2\nArchitecture: all\nMaintainer: Tests <tests@example.invalid>\n"
                       "Description: update test package\n%3")
            .arg(package, version, extraFields)
            .toUtf8());
    writeFile(root.filePath(QStringLiteral("usr/share/doc/") + package + QStringLiteral("/filler")),
        QByteArray(fillerBytes, 'p'));
    QString const output = folder.filePath(QStringLiteral("package.deb"));
    QProcess dpkg;
    // The files belong to whoever runs the tests, so --root-owner-group records root as their
    // owner. Without compression the filler keeps its length in the package.
    dpkg.start(QStringLiteral("dpkg-deb"),
        {QStringLiteral("--root-owner-group"), QStringLiteral("-Znone"), QStringLiteral("--build"), root.path(), output});
    if (!dpkg.waitForFinished(60000) || dpkg.exitCode() != 0)
        qFatal("dpkg-deb failed: %s", dpkg.readAllStandardError().constData());
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("No package built");
    // The bytes are read into memory because the temporary folder, package included, is deleted on
    // return.
    QByteArray const bytes = file.readAll();
    built.insert(key, bytes);
    return bytes;
}

} // namespace pellwick::test
