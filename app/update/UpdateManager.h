#pragma once
// UpdateManager: finds, downloads and (at quit) installs a newer package of the program.
//
// A check asks the status service (ClientStatusManager); an announced package is downloaded into
// an owner-only temporary file "PellwickUpdate_XXXXXX.deb" in the system's temporary folder. The
// download counts only when it ends with HTTP 200 and the bytes have the SHA-256 the service
// announced; anything else is an error and the partial or wrong file is deleted at once. Every
// download writes a fresh file, so an earlier failed one leaves nothing behind in it.
//
// At quit a completed package is installed: the running version and the package path are saved
// first (the next start can then tell whether the installation took), the file's hash is checked
// again, and only then the runner starts "/usr/bin/pkexec /usr/bin/apt-get install -y <path>" as
// an argument list (never through a shell). The runner is injectable; the default starts the
// command detached.
//
// Owned by the main window; GUI thread.

#include "update/ClientStatusManager.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkReply;
class QTemporaryFile;

class UpdateManager : public QObject
{
    Q_OBJECT

public:
    enum State {
        Initial = 0,
        UpToDate = 1,
        Checking = 2,
        Downloading = 3,
        ReadyToInstall = 4,
        Error = 5,
    };
    Q_ENUM(State)

    // Starts a program with its arguments; true when it started.
    using Runner = std::function<bool(QString const& program, QStringList const& arguments)>;

    static QString const INSTALLER_PROGRAM; // "/usr/bin/pkexec"
    // The installer's arguments for a package: "/usr/bin/apt-get", "install", "-y", path.
    static QStringList installerArguments(QString const& packagePath);
    // Starts the program detached.
    static bool runDetached(QString const& program, QStringList const& arguments);

    // baseUrl and trustedCas as for ClientStatusManager; runner empty: runDetached.
    explicit UpdateManager(QObject* parent = nullptr, QString const& baseUrl = QString(),
                           QList<QSslCertificate> const& trustedCas = {}, Runner runner = {});
    ~UpdateManager() override;

    void checkForUpdate();
    void changeState(State state);
    bool hasPendingUpdate() const { return !m_packagePath.isNull(); }
    void forgetUpdate();
    State state() const { return m_state; }
    // The completed package's path; null without one.
    QString packagePath() const { return m_packagePath; }

public slots:
    void aboutToQuit();

signals:
    void stateChanged(UpdateManager::State state);

private slots:
    void clientOk();
    void clientStatusUnknown();
    void clientNeedsUpdate(QString const& reason, QUrl const& downloadUrl, QString const& sha256);
    void updateDownloadReadyRead();
    void updateDownloadFinished();

private:
    void failDownload();
    static QByteArray fileSha256(QString const& path);

    QPointer<QNetworkReply> m_downloadReply;
    std::unique_ptr<QTemporaryFile> m_packageFile;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QString m_expectedSha256;
    QString m_packagePath;
    State m_state = Initial;
    ClientStatusManager m_statusClient;
    Runner m_runner;
};
