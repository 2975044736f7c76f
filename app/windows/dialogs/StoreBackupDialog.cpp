/*
 * Copies a store file into a backup folder behind a progress dialog, and offers this when a store
 * cannot be opened. exec first renames the store aside, unless it copies in place, then picks the
 * target name and starts copyNextChunk, which fills a temporary file in short turns of the event
 * loop. The first outcome passed to record stands, and a set m_result also stops further copying.
 * Cancelling tries to put the store back, while other failures after the rename leave it aside.
 * handleStoreOpenFailure runs the whole course and shows the outcome through buildReport.
 */
#include "windows/dialogs/StoreBackupDialog.h"

#include "cloud/sync/QjStore.h"
#include "model/platform/ProgramIdentity.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

// SQLite finds these files by the store's name plus the suffix, so moveStoreAside and restoreStore
// both rename them along with it.
QStringList const StoreBackupDialog::COMPANION_SUFFIXES
    = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

namespace {
// Blocks are copied for at most this long per event-loop turn, so the dialog stays responsive
// while large stores copy at close to the disk's speed.
int constexpr TURN_BUDGET_MS = 10;
} // namespace

// An empty tempDir means the backup folder, and an empty backupName means a free name made from
// the template. With copyInPlace the store is read under its own name and not renamed first.
StoreBackupDialog::StoreBackupDialog(QString const& storeName, QString const& backupNameTemplate,
    QString const& backupDir, QString const& tempDir, QString const& backupName, bool removeSource, bool copyInPlace)
    : QProgressDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_storeName(storeName)
    , m_backupNameTemplate(backupNameTemplate)
    , m_backupDir(backupDir)
    , m_tempDir(tempDir.isEmpty() ? backupDir : tempDir)
    , m_backupName(backupName)
    , m_removeSource(removeSource)
    , m_copyInPlace(copyInPlace)
{
    setWindowTitle(tr("Store Backup"));
    setLabelText(tr("Backing up your data..."));
    setRange(0, 100);
    setValue(0);
    // The dialog closes itself when the copy is done, not when the bar is full.
    setAutoReset(false);
    setAutoClose(false);
    connect(this, &QProgressDialog::canceled, this, &StoreBackupDialog::onCanceled);
}

StoreBackupDialog::~StoreBackupDialog() = default;

QString StoreBackupDialog::getOldStorePath() const
{
    return QFileInfo(m_sourceFile.fileName()).absolutePath();
}

void StoreBackupDialog::record(Result result)
{
    // The first outcome wins, so a late cancel cannot replace an error or a completed backup.
    if (m_result == NoResult)
        m_result = result;
}

void StoreBackupDialog::finish()
{
    m_sourceFile.close();
    if (m_tempFile)
        m_tempFile->close();
    // Hiding ends the modal loop; close() would count as a press of Cancel.
    hide();
}

// Renames the store and its companions as one step: if a companion fails, those already moved and
// the store itself are renamed back. QFile::rename does not overwrite, so a name already taken at
// the destination counts as a failure.
bool StoreBackupDialog::moveStoreAside(QString const& from, QString const& to)
{
    if (!QFile::rename(from, to))
        return false;
    // The journal and write-ahead files hold parts of the store: they go where the store goes.
    QStringList moved;
    for (QString const& suffix : COMPANION_SUFFIXES) {
        if (!QFileInfo::exists(from + suffix))
            continue;
        if (!QFile::rename(from + suffix, to + suffix)) {
            for (QString const& back : moved)
                QFile::rename(to + back, from + back);
            QFile::rename(to, from);
            return false;
        }
        moved.append(suffix);
    }
    return true;
}

// Does nothing after copying in place, when m_storePath was never set. The file set aside is found
// through m_sourceFile, which keeps its name after closing.
void StoreBackupDialog::restoreStore()
{
    if (m_copyInPlace || m_storePath.isEmpty())
        return;
    QString const aside = QFileInfo(m_sourceFile.fileName()).absoluteFilePath();
    if (QFileInfo::exists(m_storePath))
        return; // something new took the name: leave both alone
    QFile::rename(aside, m_storePath);
    for (QString const& suffix : COMPANION_SUFFIXES) {
        if (QFileInfo::exists(aside + suffix) && !QFileInfo::exists(m_storePath + suffix))
            QFile::rename(aside + suffix, m_storePath + suffix);
    }
}

void StoreBackupDialog::onCanceled()
{
    if (m_result != NoResult)
        return;
    record(Cancelled);
    // Both files are closed before they are removed or renamed, which Windows refuses for open
    // files.
    m_sourceFile.close();
    if (m_tempFile) {
        m_tempFile->close();
        m_tempFile->remove();
    }
    restoreStore();
}

int StoreBackupDialog::exec()
{
    QDir const dataFolder = QDir::current();
    QString sourcePath;
    if (m_copyInPlace) {
        sourcePath = dataFolder.absoluteFilePath(m_storeName);
    } else {
        // Tries the template without a number first, then with 1, 2 and so on: "old%1.db" gives
        // old.db, then old1.db if that exists.
        sourcePath = dataFolder.absoluteFilePath(m_backupNameTemplate.arg(QString()));
        for (int number = 1; QFileInfo::exists(sourcePath); ++number)
            sourcePath = dataFolder.absoluteFilePath(m_backupNameTemplate.arg(number));
        m_storePath = dataFolder.absoluteFilePath(m_storeName);
        if (!moveStoreAside(m_storePath, sourcePath)) {
            record(RenameFailed);
            finish();
            return 1;
        }
    }
    m_sourceFile.setFileName(sourcePath);
    // Unless copying in place, the store has been renamed by now. It stays aside on this and the
    // later failures, and buildReport links to its folder.
    if (m_backupDir.isEmpty() || !QFileInfo(m_backupDir).isDir()) {
        record(NoBackupFolder);
        finish();
        return 1;
    }
    QDir const backupFolder(m_backupDir);
    if (!m_backupName.isEmpty()) {
        m_targetPath = backupFolder.absoluteFilePath(m_backupName);
        // A fixed name is not numbered, so an existing backup is kept and the copy refused.
        if (QFileInfo::exists(m_targetPath)) {
            record(BackupExists);
            finish();
            return 1;
        }
    } else {
        m_targetPath = backupFolder.absoluteFilePath(m_backupNameTemplate.arg(QString()));
        for (int number = 1; QFileInfo::exists(m_targetPath); ++number)
            m_targetPath = backupFolder.absoluteFilePath(m_backupNameTemplate.arg(number));
    }
    // A source that cannot be read is not backed up and must never be removed.
    if (!m_sourceFile.open(QIODevice::ReadOnly)) {
        record(CopyFailed);
        finish();
        return 1;
    }
    // By default this lies in the backup folder, so the final rename stays within one folder and
    // no half-written file carries the target's name.
    m_tempFile = std::make_unique<QTemporaryFile>(m_tempDir + QStringLiteral("/"));
    if (!m_tempFile->open()) {
        record(TemporaryFileFailed);
        finish();
        return 1;
    }
    // From here the file outlives its object, as the renamed backup must; cancelling and copy
    // errors therefore remove it themselves.
    m_tempFile->setAutoRemove(false);
    QTimer::singleShot(0, this, &StoreBackupDialog::copyNextChunk);
    int const shown = QProgressDialog::exec();
    // Escape, or anything else that hid the dialog before the copy ended, is a cancel.
    onCanceled();
    return shown;
}

// Copies at least one block per turn and queues itself until the source is at its end. With blocks
// of 4 ms a turn copies three, since 4 and 8 are below the budget of 10 and 12 is not.
void StoreBackupDialog::copyNextChunk()
{
    if (m_result != NoResult)
        return;
    QElapsedTimer turn;
    turn.start();
    QByteArray block(BLOCK_SIZE, Qt::Uninitialized);
    do {
        if (!m_tempFile || !m_tempFile->isOpen()) {
            record(CopyFailed);
            finish();
            return;
        }
        qint64 const read = m_sourceFile.read(block.data(), BLOCK_SIZE);
        // An empty read counts as zero written, not as an error, so an empty store ends in an
        // empty backup.
        qint64 const written = read > 0 ? m_tempFile->write(block.constData(), read) : 0;
        if (read < 0 || written < read) {
            // The partial copy is of no use to anyone.
            m_tempFile->close();
            m_tempFile->remove();
            record(CopyFailed);
            finish();
            return;
        }
        if (m_sourceFile.atEnd())
            break;
    } while (turn.elapsed() < TURN_BUDGET_MS);

    qint64 const size = m_sourceFile.size();
    // With 3 MB of 4 copied this gives 75; an empty store skips it, which avoids dividing by zero.
    // setValue can process events for a modal dialog, so a cancel may arrive inside it.
    if (size > 0)
        setValue(int(m_sourceFile.pos() * 100.0 / size));
    if (m_result != NoResult)
        return; // cancelled while the bar repainted

    if (!m_sourceFile.atEnd()) {
        QTimer::singleShot(0, this, &StoreBackupDialog::copyNextChunk);
        return;
    }
    m_sourceFile.close();
    // Buffered data may still fail to reach the file, so flush and close are both checked before
    // the copy gets its name.
    bool const flushed = m_tempFile->flush();
    m_tempFile->close();
    // The order of these branches matters: the source is deleted only after the copy was flushed,
    // closed and renamed, and only if m_removeSource asks for it.
    if (!flushed || m_tempFile->error() != QFileDevice::NoError) {
        m_tempFile->remove();
        record(CopyFailed);
    } else if (!m_tempFile->rename(m_targetPath)) {
        record(TargetRenameFailed);
    } else if (m_removeSource && !m_sourceFile.remove()) {
        record(CleanupFailed);
    } else {
        record(Completed);
    }
    finish();
}

// Takes the first location that is an existing folder and not the file system's root. An empty
// result makes exec end with NoBackupFolder.
QString StoreBackupDialog::chooseBackupFolder()
{
    QStandardPaths::StandardLocation const locations[]
        = {QStandardPaths::DesktopLocation, QStandardPaths::DownloadLocation, QStandardPaths::HomeLocation};
    for (QStandardPaths::StandardLocation const location : locations) {
        QString const folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QDir::cleanPath(folder) != QDir::rootPath() && QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    }
    return QString();
}

// Returns only the opening tag; the caller supplies the closing one. Percent-encoding turns a
// space into %20, and HTML escaping then covers characters such as &.
QString StoreBackupDialog::linkOpening(QString const& path)
{
    return QStringLiteral("<a href=\"%1\">")
        .arg(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded).toHtmlEscaped());
}

// Turns an outcome into message texts; show is false only for Cancelled, and the error code is
// dropped only for Completed.
StoreBackupDialog::Report StoreBackupDialog::buildReport(int result, QString const& targetPath,
    QString const& oldStorePath, QString const& dataFolder, QString const& storeName, QString const& backupStoreName)
{
    QString const support = QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(SUPPORT_EMAIL.toHtmlEscaped());
    QString const close = QStringLiteral("</a>");
    Report report;
    report.show = true;
    report.detailedText = tr("Error code: %1").arg(result);
    switch (result) {
    case Cancelled:
        report.show = false;
        break;
    case Completed:
        report.icon = QMessageBox::Information;
        report.title = tr("Backup Success");
        report.text = tr("Your data has successfully been backed up.");
        // One arg call fills all markers at once. In a chain, the %20 of an encoded path would
        // itself be taken for a marker.
        report.informativeText
            = tr("Everything should work okay now. Your data has been copied %1here%2.%3Please contact us at %4, and "
                 "copy this message, so we can recover your data as soon as possible.")
                  .arg(linkOpening(targetPath), close, QStringLiteral("<br><br>"), support);
        report.detailedText.clear();
        break;
    case CleanupFailed:
        report.icon = QMessageBox::Information;
        report.title = tr("Backup succeeded, but cleanup failed");
        report.text = tr("I was able to back up your data, but I could not clean up afterwards.");
        report.informativeText
            = tr("Everything should work okay now. Your data has been copied %1here%2 and there is an extra copy of "
                 "it %3here%4.%5Please contact us at %6, and copy this error message, so we can recover your data "
                 "as soon as possible.")
                  .arg(linkOpening(targetPath), close, linkOpening(oldStorePath), close, QStringLiteral("<br><br>"),
                       support);
        break;
    case NoBackupFolder:
    case CopyFailed:
    case BackupExists:
    case TargetRenameFailed:
    case TemporaryFileFailed:
        report.icon = QMessageBox::Critical;
        report.title = tr("Backup succeeded, but copy failed");
        report.text = tr("I was able to backup your data, but was unable to copy it.");
        report.informativeText
            = tr("Everything should work okay now. Your old data has been renamed and can be found %1here%2.%3Please "
                 "contact us at %4, and copy this error message, so we can recover your data as soon as possible.")
                  .arg(linkOpening(oldStorePath), close, QStringLiteral("<br>"), support);
        break;
    default: // 0 and 3: the store is where it was
        report.icon = QMessageBox::Critical;
        report.title = tr("Backup Failed");
        report.text = tr("Sorry, I was unable to backup your data.");
        report.informativeText
            = tr("Please go %1here%2 and rename \"%3\" to \"%4\". Then, restart %5.%6When you have a moment, please "
                 "contact us at %7, and copy this error message, so we can recover your data and get you unblocked "
                 "as soon as possible.")
                  .arg(linkOpening(dataFolder), close, storeName.toHtmlEscaped(), backupStoreName.toHtmlEscaped(),
                       PROGRAM_NAME.toHtmlEscaped(), QStringLiteral("<br><br>"), support);
        break;
    }
    return report;
}

void StoreBackupDialog::handleStoreOpenFailure(QString const& userId, QString const& message, QString const& details)
{
    {
        QMessageBox question(QMessageBox::Critical, PROGRAM_NAME, message, QMessageBox::Ok | QMessageBox::Close);
        question.setInformativeText(tr("%1 might be stuck. If you want, we can backup your data and try to start "
                                       "fresh. Do you want to try that?")
                                        .arg(PROGRAM_NAME));
        question.setDetailedText(details);
        question.button(QMessageBox::Ok)->setText(tr("Backup and start fresh"));
        // Close and Escape end here with the store untouched.
        if (question.exec() != QMessageBox::Ok)
            return;
    }
    QString const storeName = QjStore::getStoreName(userId);
    QString const backupTemplate = QjStore::getBackupStoreNameTemplate(userId);
    QString const backupStoreName = QjStore::getBackupStoreName(userId);
    // The empty strings put the temporary file in the backup folder and give the target a name
    // from the template. The store is moved aside first, and that renamed file is deleted after a
    // successful copy.
    StoreBackupDialog dialog(storeName, backupTemplate, chooseBackupFolder(), QString(), QString(), true, false);
    dialog.exec();
    Report const report = buildReport(dialog.result(), dialog.targetPath(), dialog.getOldStorePath(),
                                      QDir::currentPath(), storeName, backupStoreName);
    if (!report.show)
        return;
    QMessageBox box(QMessageBox::Icon(report.icon), report.title, report.text, QMessageBox::Ok);
    // The informative text carries its links and line breaks as HTML.
    box.setTextFormat(Qt::RichText);
    box.setInformativeText(report.informativeText);
    if (!report.detailedText.isEmpty())
        box.setDetailedText(report.detailedText);
    box.exec();
}
