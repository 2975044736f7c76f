#pragma once
// UpdateManager: finds, downloads and (at quit) installs a newer package of the program.
//
// Updates are looked for only by a build that names the public key of the update packages' signer
// (the build setting PELLWICK_UPDATE_PUBLIC_KEY: an Ed25519 key, 32 bytes in base64). A build
// without one, as every build from source, sends no request and stays Unavailable. An announced
// package is downloaded only when the answer's signature of its SHA-256 verifies with that key
// (UpdateSignature.h), so neither the service's host nor anyone between can slip in a package the
// signer did not vouch for.
//
// A check asks the status service (ClientStatusManager), whose address must be https; an
// announced package is downloaded into an owner-only file "PellwickUpdate_XXXXXX.deb" in the
// private update folder of the data folder (UpdatePackage.h). The download counts only when it
// ends with HTTP 200, stays within the size the reply announces and a fixed ceiling, has the
// SHA-256 the service announced, and is a newer version of this program's Debian package that
// removes or replaces no other package (no Conflicts, Breaks or Replaces) and needs no package that
// the installed program's own package does not need;
// anything else is an error and the partial or wrong file is deleted at once. Every download
// writes a fresh file, so an earlier failed one leaves nothing behind in it.
//
// At quit a completed package is checked again (UpdatePackage::check: the file itself, not a
// link, owned by the user, mode 0600, the announced hash); only a package that passed is
// recorded with the running version and its hash (the next start can then tell whether the
// installation took) and handed to the runner, which starts
// "/usr/bin/pkexec /usr/bin/apt-get install -y --no-remove <path>" as an argument list (never through a
// shell). The runner is injectable; the default starts the command detached.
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
        Unavailable = 6, // this build names no update key: no update is looked for
    };
    Q_ENUM(State)

    // Starts a program with its arguments; true when it started.
    using Runner = std::function<bool(QString const& program, QStringList const& arguments)>;

    static QString const INSTALLER_PROGRAM; // "/usr/bin/pkexec"
    // No package of this program is larger.
    static qint64 constexpr PACKAGE_SIZE_CEILING = qint64(512) * 1024 * 1024;
    // The installer's arguments for a package: "/usr/bin/apt-get", "install", "-y", "--no-remove",
    // path.
    static QStringList installerArguments(QString const& packagePath);
    // Starts the program detached.
    static bool runDetached(QString const& program, QStringList const& arguments);

    // The update key this program was built with; empty when none (or not a key) was given.
    static QByteArray buildPublicKey();
    // The raw 32-byte key in a base64 text; empty when the text is no such key.
    static QByteArray decodePublicKey(QByteArray const& base64);

    // baseUrl and trustedCas as for ClientStatusManager; runner empty: runDetached; publicKey:
    // the raw update key (empty: no update is looked for).
    explicit UpdateManager(QObject* parent = nullptr, QString const& baseUrl = QString(),
                           QList<QSslCertificate> const& trustedCas = {}, Runner runner = {},
                           QByteArray const& publicKey = buildPublicKey());
    ~UpdateManager() override;

    void checkForUpdate();
    void changeState(State state);
    bool hasPendingUpdate() const { return !m_packagePath.isNull(); }
    void forgetUpdate();
    State state() const { return m_state; }
    // The completed package's path; null without one.
    QString packagePath() const { return m_packagePath; }
    // A lower ceiling of the package size (tests).
    void setPackageSizeCeiling(qint64 bytes) { m_sizeCeiling = bytes; }
    // The Depends field of the installed package, in place of the one dpkg-query reports (tests).
    void setInstalledDepends(QString const& depends) { m_installedDepends = depends; m_installedDependsSet = true; }

public slots:
    void aboutToQuit();

signals:
    void stateChanged(UpdateManager::State state);

private slots:
    void clientOk();
    void clientStatusUnknown();
    void clientNeedsUpdate(QString const& reason, QUrl const& downloadUrl, QString const& sha256,
                           QByteArray const& signature);
    void updateDownloadMetaData();
    void updateDownloadReadyRead();
    void updateDownloadFinished();

private:
    void abortDownload();
    void failDownload();

    QPointer<QNetworkReply> m_downloadReply;
    std::unique_ptr<QTemporaryFile> m_packageFile;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QString m_expectedSha256;
    qint64 m_received = 0;
    qint64 m_sizeCeiling = PACKAGE_SIZE_CEILING;
    qint64 m_sizeLimit = PACKAGE_SIZE_CEILING; // the ceiling, or the announced size when smaller
    QString m_packagePath;
    State m_state = Initial;
    ClientStatusManager m_statusClient;
    Runner m_runner;
    QByteArray m_publicKey;
    QString m_installedDepends;
    bool m_installedDependsSet = false;
};
