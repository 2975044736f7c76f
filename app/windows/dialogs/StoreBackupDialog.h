#pragma once
// StoreBackupDialog: recovery from a store that cannot be opened.
//
// handleStoreOpenFailure tells the user, and on "Backup and start fresh" moves the store file
// aside in the data folder (the current folder) together with its "-journal", "-wal" and "-shm"
// files, copies it block by block into a folder the user can find (Desktop, else Downloads, else
// the home folder; from the XDG user folders), removes the moved-aside file once the copy is in
// place, and reports the outcome with links. The next start finds no store and creates an empty
// one.
//
// The copy runs in 16 KiB blocks from zero-delay timers inside the dialog's modal loop, so the
// dialog repaints and Cancel works between blocks. A cancelled backup puts the store back under
// its own name and deletes the partial copy: nothing looks lost at the next start. A source that
// cannot be read counts as a failed copy (5) and is never removed. GUI thread only.

#include <QFile>
#include <QProgressDialog>
#include <QString>
#include <QTemporaryFile>

#include <memory>

class StoreBackupDialog : public QProgressDialog
{
    Q_OBJECT

public:
    enum Result {
        NoResult = 0,
        Completed = 1,
        Cancelled = 2,
        RenameFailed = 3,
        NoBackupFolder = 4,
        CopyFailed = 5,
        CleanupFailed = 6,
        BackupExists = 7,
        TargetRenameFailed = 8,
        TemporaryFileFailed = 9,
    };

    // Files that belong to a store file and move with it ("-journal", "-wal", "-shm").
    static QStringList const COMPANION_SUFFIXES;
    static int constexpr BLOCK_SIZE = 16384;

    StoreBackupDialog(QString const& storeName, QString const& backupNameTemplate, QString const& backupDir,
                      QString const& tempDir, QString const& backupName, bool removeSource, bool copyInPlace);
    ~StoreBackupDialog() override;

    int exec() override;
    int result() const { return m_result; }
    QString getOldStorePath() const;
    QString targetPath() const { return m_targetPath; }
    // The moved-aside store (or the store itself when copied in place).
    QString sourcePath() const { return m_sourceFile.fileName(); }

    // The first existing of the XDG Desktop, Download and home folders; empty when none exists.
    static QString chooseBackupFolder();

    // Asks, backs up and reports; the message boxes run modally.
    static void handleStoreOpenFailure(QString const& userId, QString const& message, QString const& details);

    // The outcome message of a finished backup: icon, title, text and informative text (rich text).
    struct Report
    {
        bool show = false;
        int icon = 0; // QMessageBox::Icon
        QString title;
        QString text;
        QString informativeText;
        QString detailedText;
    };
    static Report buildReport(int result, QString const& targetPath, QString const& oldStorePath,
                              QString const& dataFolder, QString const& storeName, QString const& backupStoreName);
    // "<a href="file:///...">" for a path, with the path percent-encoded and HTML-escaped.
    static QString linkOpening(QString const& path);

public slots:
    void copyNextChunk();

private:
    void record(Result result);
    void finish();
    void onCanceled();
    bool moveStoreAside(QString const& from, QString const& to);
    void restoreStore();

    QFile m_sourceFile;
    QString m_storeName;
    QString m_backupNameTemplate;
    QString m_backupDir;
    QString m_tempDir;
    std::unique_ptr<QTemporaryFile> m_tempFile;
    QString m_backupName;
    bool m_removeSource;
    bool m_copyInPlace;
    QString m_targetPath;
    QString m_storePath; // the store's own absolute path, to put it back after a cancel
    int m_result = NoResult;
};
