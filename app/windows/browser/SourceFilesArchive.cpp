/*
 * Lists the files of one source folder, packs a list of files into a ZIP archive and asks the
 * desktop to show a path. writeZip takes a list such as sourceFiles returns and builds the archive
 * inside a QSaveFile, so the target changes only at the final commit. reveal first consults a
 * function slot that setRevealer fills, and turns to D-Bus and then to the desktop services when
 * the slot is empty.
 */
#include "windows/browser/SourceFilesArchive.h"

#include "import/framework/ImportedFiles.h"

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipnewinfo.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace SourceFilesArchive {

namespace {

// Unix mode of a regular file with permissions 0644, in the upper half of the attributes.
constexpr quint32 REGULAR_FILE_0644 = 0100644u << 16;
// Sizes from here on need ZIP64 records (with room for the headers).
constexpr qint64 ZIP64_THRESHOLD = 0xFFFF0000LL;

// The function-local static is built on first use and handed out by reference, so setRevealer and
// reveal work on the same object.
std::function<void(QString const&)>& revealerSlot()
{
    static std::function<void(QString const&)> revealer;
    return revealer;
}

} // namespace

QFileInfoList sourceFiles(QString const& checksum)
{
    QString const folder = sourceFileFolder(checksum);
    // QDir reads an empty path as the current directory, so without this test the files there
    // would be listed.
    if (folder.isEmpty())
        return {};
    QDir const dir(folder);
    if (!dir.exists())
        return {};
    return dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
}

bool writeZip(QFileInfoList const& files, QString const& target)
{
    // Summed first because the ZIP64 choice is made before the archive is opened; 65535 files also
    // trigger it, 65534 small ones do not.
    qint64 total = 0;
    for (QFileInfo const& file : files)
        total += file.size();

    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        return false;
    {
        // Lives in its own block so that it is gone before commit. Auto-close is off because a
        // QSaveFile is finished by commit, not by the archive closing it.
        QuaZip zip(&output);
        zip.setAutoClose(false);
        zip.setUtf8Enabled(true);
        zip.setZip64Enabled(total >= ZIP64_THRESHOLD || files.size() >= 0xFFFF);
        if (!zip.open(QuaZip::mdCreate)) {
            output.cancelWriting();
            return false;
        }
        for (QFileInfo const& info : files) {
            QFile input(info.absoluteFilePath());
            if (!input.open(QIODevice::ReadOnly))
                continue; // an unreadable source file is left out
            QuaZipNewInfo entry(info.fileName());
            entry.dateTime = info.lastModified();
            entry.externalAttr = REGULAR_FILE_0644;
            QuaZipFile zipped(&zip);
            if (!zipped.open(QIODevice::WriteOnly, entry, nullptr, 0, 0 /* stored */, 0)) {
                output.cancelWriting();
                return false;
            }
            while (!input.atEnd()) {
                // Reads at most 1 MiB at a time, so memory use does not grow with the file: 2.5
                // MiB takes three reads.
                QByteArray const chunk = input.read(1 << 20);
                if (chunk.isEmpty() && input.error() != QFileDevice::NoError)
                    break;
                if (zipped.write(chunk) != chunk.size()) {
                    zipped.close();
                    output.cancelWriting();
                    return false;
                }
            }
            zipped.close();
            if (zipped.getZipError() != 0) {
                output.cancelWriting();
                return false;
            }
        }
        // Closing writes the central directory, so the error is checked afterwards.
        zip.close();
        if (zip.getZipError() != 0) {
            output.cancelWriting();
            return false;
        }
    }
    return output.commit();
}

void setRevealer(std::function<void(QString const&)> revealer)
{
    revealerSlot() = std::move(revealer);
}

void reveal(QString const& path)
{
    if (revealerSlot()) {
        revealerSlot()(path);
        return;
    }
    QUrl const url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{url.toString()} << QString();
        // Waits up to 3000 ms because the reply decides the next step: an error or a timeout falls
        // through to opening the folder.
        QDBusMessage const reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace SourceFilesArchive
