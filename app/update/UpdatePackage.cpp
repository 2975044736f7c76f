/*
 * Judges a downloaded package file and the folder that holds it, using file system calls for
 * ownership, mode and content and Debian's own tools for the control data. The tool-based tests
 * all go through runTool(), whose null result means failure and whose empty result means success
 * without output; callers depend on that difference. When a tool fails or a field cannot be read,
 * the answer is the one that refuses the package. The tools are waited for, so these calls block
 * the calling thread.
 */
#include "update/UpdatePackage.h"

#include "application/JyxApplication.h"
#include "model/platform/ProgramIdentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UpdatePackage {

QString const PACKAGE_NAME = QStringLiteral("pellwick");

namespace {

QString const FOLDER_NAME = QStringLiteral("Updates");
QString const DPKG_DEB = QStringLiteral("/usr/bin/dpkg-deb");
QString const DPKG = QStringLiteral("/usr/bin/dpkg");
QString const DPKG_QUERY = QStringLiteral("/usr/bin/dpkg-query");
int constexpr TOOL_TIMEOUT_MS = 30000;

// lstat() does not follow links, so a link to a folder fails the directory test. The mask 077
// covers the group's and others' bits: 0700 passes, while 0750 leaves 050 and fails.
bool isPrivateFolder(QString const& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The SHA-256 of what the descriptor reads, as lower-case hexadecimal; empty on a read error.
QByteArray sha256Of(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[64 * 1024];
    for (;;) {
        ssize_t const count = ::read(fd, buffer, sizeof buffer);
        // A signal that interrupts the read is no failure; the same read is simply tried again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return QByteArray();
        if (count == 0)
            break;
        hash.addData(buffer, int(count));
    }
    return hash.result().toHex();
}

// Runs a tool with its arguments (no shell); its standard output, or a null array when it did
// not end with 0.
QByteArray runTool(QString const& program, QStringList const& arguments)
{
    QProcess process;
    // Keeps warnings on standard error out of the output that callers parse.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments, QIODevice::ReadOnly);
    // Also false when the program could not be started, so a missing tool ends in the null result
    // just like a timeout. The second wait collects the killed process before its object is
    // destroyed.
    if (!process.waitForFinished(TOOL_TIMEOUT_MS)) {
        process.kill();
        process.waitForFinished();
        return QByteArray();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    QByteArray const output = process.readAllStandardOutput();
    // A successful tool may print nothing, as dpkg does when comparing versions. Turning a null
    // array into an empty one keeps that success from looking like a failure.
    return output.isNull() ? QByteArray("") : output;
}

// The named control fields of a package (absent ones empty), read with "dpkg-deb -f"; an empty
// map when the tools cannot read it.
QHash<QString, QString> controlFields(QString const& path, QStringList const& names)
{
    QByteArray const output = runTool(DPKG_DEB, QStringList{QStringLiteral("-f"), path} + names);
    if (output.isNull())
        return {};
    QHash<QString, QString> fields;
    // Each requested name gets an entry up front, so an empty map can only mean that the tool
    // failed, while an absent field is an entry with an empty value.
    for (QString const& name : names)
        fields.insert(name, QString());
    QString current;
    // With several names asked, each field comes as "Name: value", continued on lines that start
    // with a space.
    for (QString const& line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        // Joins a folded field: "Depends: libc6," followed by " libstdc++6" becomes "libc6,
        // libstdc++6". Continuation lines of a field that was not requested are dropped, because
        // current is empty then.
        if ((line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) && !current.isEmpty()) {
            fields[current] += QLatin1Char(' ') + line.trimmed();
            continue;
        }
        int const colon = line.indexOf(QLatin1Char(':'));
        current = colon > 0 ? line.left(colon) : QString();
        if (names.contains(current))
            fields[current] = line.mid(colon + 1).trimmed();
        else
            current.clear();
    }
    return fields;
}

} // namespace

QString folder()
{
    return JyxApplication::dataFolder() + QLatin1Char('/') + FOLDER_NAME;
}

// The results of creating the folder and setting its mode are not looked at; the final test
// decides. A folder that already exists with wider permissions is narrowed to 0700 first.
bool prepareFolder()
{
    QString const path = folder();
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), S_IRWXU);
    return isPrivateFolder(path);
}

// Tests run from the place to the content, and the first that fails names the result. The file is
// examined by path, then opened and compared with what was examined, so replacing it between the
// two steps is noticed.
Check check(QString const& path, QString const& sha256)
{
    // Matches the names UpdateManager creates, for example "PellwickUpdate_a1B2c3.deb".
    static QRegularExpression const name(QStringLiteral("\\APellwickUpdate_[A-Za-z0-9]{6}\\.deb\\z"));
    QFileInfo const info(path);
    if (!info.isAbsolute() || QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(folder())
        || !name.match(info.fileName()).hasMatch() || !isPrivateFolder(folder()))
        return Check::Misplaced;

    QByteArray const encoded = QFile::encodeName(path);
    struct stat before;
    if (::lstat(encoded.constData(), &before) != 0)
        return errno == ENOENT ? Check::Missing : Check::NotRegular;
    if (!S_ISREG(before.st_mode))
        return Check::NotRegular;
    if (before.st_uid != ::geteuid())
        return Check::ForeignOwner;
    // The mask includes the set-user-ID, set-group-ID and sticky bits, so 04600 is refused as well
    // as 0640. A stricter mode such as 0400 also fails.
    if ((before.st_mode & 07777) != 0600)
        return Check::WrongMode;

    // The bytes hashed are those of the file just checked: opened without following a link, and
    // the same file (device and inode) as the one looked at.
    int const fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Check::NotRegular;
    struct stat opened;
    bool const same = ::fstat(fd, &opened) == 0 && opened.st_dev == before.st_dev && opened.st_ino == before.st_ino;
    QByteArray const digest = same ? sha256Of(fd) : QByteArray();
    ::close(fd);
    if (!same)
        return Check::NotRegular;
    // An empty digest stands for a read error and is tested by itself, so it cannot equal an empty
    // expected hash.
    if (digest.isEmpty() || digest != sha256.toLower().toLatin1())
        return Check::WrongContent;
    return Check::Ok;
}

// The phrases complete the sentence "it is ..." in the warning that UpdateManager::aboutToQuit()
// logs.
QString describe(Check result)
{
    switch (result) {
    case Check::Ok:
        return QStringLiteral("in order");
    case Check::Missing:
        return QStringLiteral("missing");
    case Check::Misplaced:
        return QStringLiteral("not a package of the private update folder");
    case Check::NotRegular:
        return QStringLiteral("not a regular file");
    case Check::ForeignOwner:
        return QStringLiteral("owned by another user");
    case Check::WrongMode:
        return QStringLiteral("readable or writable by others");
    case Check::WrongContent:
        return QStringLiteral("not the downloaded package");
    }
    return QString();
}

bool isNewerVersionOfThisProgram(QString const& path)
{
    // Two fields are requested, so dpkg-deb labels each line with its name; both labels are nine
    // characters long including the space, hence mid(9). If the tool fails, package stays empty
    // and the name comparison below returns false.
    QByteArray const fields = runTool(DPKG_DEB, {QStringLiteral("-f"), path, QStringLiteral("Package"), QStringLiteral("Version")});
    QString package;
    QString version;
    for (QByteArray const& line : fields.split('\n')) {
        if (line.startsWith("Package: "))
            package = QString::fromUtf8(line.mid(9)).trimmed();
        else if (line.startsWith("Version: "))
            version = QString::fromUtf8(line.mid(9)).trimmed();
    }
    // A version is digits first, then the characters Debian allows; nothing else reaches dpkg.
    static QRegularExpression const versionPattern(QStringLiteral("\\A[0-9][A-Za-z0-9.+~:-]{0,63}\\z"));
    if (package != PACKAGE_NAME || !versionPattern.match(version).hasMatch())
        return false;
    // dpkg answers through its exit code, which runTool() maps to null or not null. With a running
    // version of 125, a package version 126 exits with 0 and counts as newer, while 125 exits with
    // 1 and does not.
    return !runTool(DPKG, {QStringLiteral("--compare-versions"), version, QStringLiteral("gt"),
                              QString::number(APPLICATION_VERSION)})
                .isNull();
}

bool removesOrReplacesOthers(QString const& path)
{
    QStringList const names{QStringLiteral("Conflicts"), QStringLiteral("Breaks"), QStringLiteral("Replaces")};
    QHash<QString, QString> const fields = controlFields(path, names);
    // An empty map means the fields could not be read, and a package of unknown effect is treated
    // as one that removes others.
    if (fields.isEmpty())
        return true;
    for (QString const& name : names) {
        if (!fields.value(name).isEmpty())
            return true;
    }
    return false;
}

// Reduces a dependency field to bare names, dropping version bounds and architecture qualifiers:
// "libc6 (>= 2.34), libgl1 | libglx0:any" gives libc6, libgl1 and libglx0. One entry that does not
// fit the pattern empties the whole result, so callers must tell that apart from a field without
// entries.
QStringList dependencyNames(QString const& field)
{
    static QRegularExpression const namePattern(QStringLiteral("\\A([a-z0-9][a-z0-9+.-]+)(:[a-z0-9-]+)?\\s*(\\(.*\\))?\\z"));
    QStringList names;
    for (QString const& group : field.split(QLatin1Char(','))) {
        if (group.trimmed().isEmpty())
            continue;
        for (QString const& alternative : group.split(QLatin1Char('|'))) {
            QRegularExpressionMatch const match = namePattern.match(alternative.trimmed());
            if (!match.hasMatch())
                return {};
            names.append(match.captured(1));
        }
    }
    return names;
}

bool dependsOnlyOn(QString const& path, QString const& allowed)
{
    // Null means the installed dependencies are unknown, which refuses the package. An empty but
    // non-null text lets through only a package that needs nothing.
    if (allowed.isNull())
        return false;
    QHash<QString, QString> const fields
        = controlFields(path, {QStringLiteral("Depends"), QStringLiteral("Pre-Depends")});
    if (fields.isEmpty())
        return false;
    QString const needs = fields.value(QStringLiteral("Depends")) + QLatin1Char(',')
                          + fields.value(QStringLiteral("Pre-Depends"));
    QStringList const needed = dependencyNames(needs);
    QStringList const known = dependencyNames(allowed);
    // Two absent fields leave just the joining comma, which is acceptable. If text remains once
    // the commas are gone but no names came out, the field was unreadable.
    if (needed.isEmpty() && !QString(needs).remove(QLatin1Char(',')).trimmed().isEmpty())
        return false; // a field that cannot be read
    // Alternatives are not treated as a choice: for "a1 | b1" both names must be known, even
    // though one would satisfy the dependency.
    for (QString const& name : needed) {
        if (!known.contains(name))
            return false;
    }
    return true;
}

QString installedDepends()
{
    QByteArray const output = runTool(DPKG_QUERY, {QStringLiteral("-W"), QStringLiteral("-f=${Status}\\n${Depends}"), PACKAGE_NAME});
    if (output.isNull())
        return QString();
    QString const text = QString::fromUtf8(output);
    int const newline = text.indexOf(QLatin1Char('\n'));
    // The leading space matters: "install ok installed" passes, while a status ending in
    // "not-installed" or "config-files" does not. The null result then makes dependsOnlyOn()
    // refuse.
    if (newline < 0 || !text.left(newline).endsWith(QLatin1String(" installed")))
        return QString();
    return text.mid(newline + 1).trimmed();
}

} // namespace UpdatePackage
