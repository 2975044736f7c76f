/*
 * Drives an update from the status check to the start of the installer, reporting each step
 * through changeState(). The status client's signals lead either to a final state or to a
 * download, whose bytes are counted, hashed and written to a temporary file as they arrive. When
 * the reply finishes, the hash is compared first and the package's control data examined after
 * that; only then is m_packagePath set, which marks an update as pending. aboutToQuit() acts on
 * that path alone, so it must be called at quit for anything to be installed.
 */
#include "update/UpdateManager.h"

#include "settings/JyxSettings.h"
#include "update/UpdatePackage.h"
#include "update/UpdateSignature.h"

#include "model/platform/JyxNetworkAccessManager.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>

#ifndef PELLWICK_UPDATE_PUBLIC_KEY
#define PELLWICK_UPDATE_PUBLIC_KEY ""
#endif

namespace {
QString const updateExtension = QStringLiteral("deb");
int constexpr HTTP_OK = 200;
int constexpr PUBLIC_KEY_BYTES = UpdateSignature::PUBLIC_KEY_BYTES;
} // namespace

// White space around the text, such as a trailing newline, is tolerated; other characters outside
// base64 are not. The length is tested separately because a shorter or longer key can decode
// without error: 32 bytes correspond to 44 base64 characters including one padding sign.
QByteArray UpdateManager::decodePublicKey(QByteArray const& base64)
{
    QByteArray::FromBase64Result const decoded
        = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != PUBLIC_KEY_BYTES)
        return QByteArray();
    return decoded.decoded;
}

QByteArray UpdateManager::buildPublicKey()
{
    return decodePublicKey(QByteArrayLiteral(PELLWICK_UPDATE_PUBLIC_KEY));
}

QString const UpdateManager::INSTALLER_PROGRAM = QStringLiteral("/usr/bin/pkexec");

// apt-get takes an argument as a local file only when it contains a slash, otherwise as a package
// name. The absolute path stored in m_packagePath meets that.
QStringList UpdateManager::installerArguments(QString const& packagePath)
{
    // --no-remove: an installation that would remove another package fails instead.
    return {QStringLiteral("/usr/bin/apt-get"), QStringLiteral("install"), QStringLiteral("-y"),
            QStringLiteral("--no-remove"), packagePath};
}

bool UpdateManager::runDetached(QString const& program, QStringList const& arguments)
{
    // True means only that the process started, not that the installation succeeded. Being
    // detached, it goes on after this program has quit.
    return QProcess::startDetached(program, arguments);
}

// The status client is a member destroyed with this object, so it is given no QObject parent that
// would delete it as well.
UpdateManager::UpdateManager(QObject* parent, QString const& baseUrl, QList<QSslCertificate> const& trustedCas,
                             Runner runner, QByteArray const& publicKey)
    : QObject(parent)
    , m_statusClient(nullptr, baseUrl, trustedCas)
    , m_runner(runner ? std::move(runner) : Runner(&UpdateManager::runDetached))
    , m_publicKey(publicKey)
{
    qRegisterMetaType<UpdateManager::State>("UpdateManager::State");
    connect(&m_statusClient, &ClientStatusManager::clientNeedsUpdate, this, &UpdateManager::clientNeedsUpdate);
    connect(&m_statusClient, &ClientStatusManager::clientOk, this, &UpdateManager::clientOk);
    connect(&m_statusClient, &ClientStatusManager::clientStatusUnknown, this, &UpdateManager::clientStatusUnknown);
}

UpdateManager::~UpdateManager()
{
    // abort() makes the reply emit finished, which can still enter updateDownloadFinished(). That
    // works here because the members are destroyed only after this body.
    if (m_downloadReply)
        m_downloadReply->abort();
}

// The state is stored before the signal goes out, so a listener that calls state() reads the new
// value. The signal is also emitted when the state stays the same.
void UpdateManager::changeState(State state)
{
    m_state = state;
    emit stateChanged(state);
}

void UpdateManager::checkForUpdate()
{
    // A build without the signer's key (every build from source) cannot tell a package of ours
    // from another: it asks nobody.
    if (m_publicKey.size() != PUBLIC_KEY_BYTES) {
        qInfo().noquote() << "This build names no update key; no update is looked for";
        changeState(Unavailable);
        return;
    }
    changeState(Checking);
    // An answer that is not https could come from anybody on the way.
    if (!isHttpsServiceAddress(m_statusClient.baseUrl())) {
        qWarning().noquote() << "The update service address is not https; no update is looked for:"
                             << m_statusClient.baseUrl();
        changeState(Error);
        return;
    }
    m_statusClient.requestClientStatus(QStringLiteral("updateCheck"));
}

void UpdateManager::clientOk()
{
    changeState(UpToDate);
}

void UpdateManager::clientStatusUnknown()
{
    changeState(Error);
}

void UpdateManager::clientNeedsUpdate(QString const&, QUrl const& downloadUrl, QString const& sha256,
                                      QByteArray const& signature)
{
    // Only a package the signer vouched for is fetched at all.
    if (!UpdateSignature::verify(m_publicKey, sha256, signature)) {
        qWarning().noquote() << "The announced update is not signed with this program's update key; it is not downloaded";
        changeState(Error);
        return;
    }
    changeState(Downloading);
    if (m_downloadReply) {
        // Disconnected before the abort: otherwise the finished signal of the old reply would
        // enter updateDownloadFinished() and report an error for a download that is merely being
        // replaced.
        m_downloadReply->disconnect(this);
        m_downloadReply->abort();
        m_downloadReply->deleteLater();
    }
    // A fresh owner-only file per download in the private update folder: nothing of an earlier
    // attempt can end up in it, and no other user can put anything in its place.
    if (!UpdatePackage::prepareFolder()) {
        qWarning().noquote() << "The update folder is not private:" << UpdatePackage::folder();
        changeState(Error);
        return;
    }
    // QTemporaryFile replaces the six X with letters, and UpdatePackage::check() accepts only
    // names of this shape, so the template and the pattern there must change together. Assigning
    // the new object destroys the previous one, which deletes its file if automatic removal is
    // still on.
    m_packageFile = std::make_unique<QTemporaryFile>(
        UpdatePackage::folder() + QStringLiteral("/PellwickUpdate_XXXXXX.") + updateExtension);
    m_hash.reset();
    m_expectedSha256 = sha256.toLower();
    m_received = 0;
    // Starts from the ceiling again, so a small size announced for an earlier download does not
    // limit this one.
    m_sizeLimit = m_sizeCeiling;
    if (!m_packageFile->open()) {
        qWarning().noquote() << "Cannot create the update package file:" << m_packageFile->errorString();
        m_packageFile.reset();
        changeState(Error);
        return;
    }
    // UpdatePackage::check() demands exactly mode 0600 at quit.
    m_packageFile->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QNetworkRequest request(downloadUrl);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    // The host was checked for the announced address only, so a redirect must not lead elsewhere.
    // It is not followed, and its status, for example 302, fails the test for 200 when the reply
    // finishes.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_statusClient.applyTrust(request);
    m_downloadReply = m_statusClient.network()->get(request);
    connect(m_downloadReply, &QNetworkReply::metaDataChanged, this, &UpdateManager::updateDownloadMetaData);
    connect(m_downloadReply, &QNetworkReply::readyRead, this, &UpdateManager::updateDownloadReadyRead);
    connect(m_downloadReply, &QNetworkReply::finished, this, &UpdateManager::updateDownloadFinished);
}

void UpdateManager::updateDownloadMetaData()
{
    if (!m_downloadReply)
        return;
    // The announced size lowers the cap; one above the ceiling ends the download at once.
    bool known = false;
    qint64 const announced = m_downloadReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (!known)
        return;
    if (announced > m_sizeCeiling) {
        qWarning().noquote() << "The update package is announced larger than any package of this program:" << announced;
        abortDownload();
        return;
    }
    // Taking the minimum means that repeated metadata can lower the limit but not raise it. With
    // 1000 bytes announced, a total of 1001 received ends the download; without a readable length
    // the ceiling remains.
    m_sizeLimit = std::min(m_sizeLimit, announced);
}

void UpdateManager::abortDownload()
{
    if (m_downloadReply) {
        // Without this the abort would run updateDownloadFinished() too, and the failure would be
        // handled twice.
        m_downloadReply->disconnect(this);
        m_downloadReply->abort();
        m_downloadReply->deleteLater();
    }
    failDownload();
}

void UpdateManager::updateDownloadReadyRead()
{
    if (!m_downloadReply || !m_packageFile) {
        failDownload();
        return;
    }
    QByteArray const bytes = m_downloadReply->readAll();
    // Counted before writing, so a chunk that crosses the limit does not reach the disk.
    m_received += bytes.size();
    if (m_received > m_sizeLimit) {
        qWarning().noquote() << "The update package is larger than announced";
        abortDownload();
        return;
    }
    m_hash.addData(bytes);
    // A short write, as on a full disk, would leave a file that differs from the bytes already
    // hashed.
    if (m_packageFile->write(bytes) != bytes.size())
        abortDownload();
}

void UpdateManager::updateDownloadFinished()
{
    QNetworkReply* reply = m_downloadReply;
    if (!reply || !m_packageFile) {
        failDownload();
        return;
    }
    // deleteLater() takes effect only back in the event loop, so the reply can still be read below
    // although the member is cleared.
    reply->deleteLater();
    m_downloadReply = nullptr;
    int const status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != HTTP_OK) {
        qWarning().noquote() << "The update download failed:" << status << reply->errorString();
        failDownload();
        return;
    }
    QByteArray const rest = reply->readAll();
    m_received += rest.size();
    m_hash.addData(rest);
    // The size is tested first, so an oversized remainder is not written. The flush matters
    // because the package tools open the file by its path and would miss buffered bytes. A
    // download that ended too short passes this line and is caught by the hash.
    bool const written = m_received <= m_sizeLimit && m_packageFile->write(rest) == rest.size() && m_packageFile->flush();
    if (!written || m_hash.result().toHex() != m_expectedSha256.toLatin1()) {
        qWarning().noquote() << "The downloaded update package is not the announced one";
        failDownload();
        return;
    }
    m_packageFile->close();
    QString const path = m_packageFile->fileName();
    // The package tools run only on a file whose hash has matched, so dpkg-deb does not parse
    // unverified bytes.
    if (!UpdatePackage::isNewerVersionOfThisProgram(path)) {
        qWarning().noquote() << "The downloaded update package is no newer version of" << UpdatePackage::PACKAGE_NAME;
        failDownload();
        return;
    }
    // Installed with administrator rights, it must not take anything else off the machine nor
    // bring anything the program did not need.
    if (UpdatePackage::removesOrReplacesOthers(path)) {
        qWarning().noquote() << "The downloaded update package would remove or replace other packages";
        failDownload();
        return;
    }
    if (!UpdatePackage::dependsOnlyOn(path, m_installedDependsSet ? m_installedDepends : UpdatePackage::installedDepends())) {
        qWarning().noquote() << "The downloaded update package needs packages that the installed"
                             << UpdatePackage::PACKAGE_NAME << "does not";
        failDownload();
        return;
    }
    // Until here the temporary file deletes itself on any failure. From now on the file must
    // outlive its object, and forgetUpdate() or a failed check at quit removes it.
    m_packageFile->setAutoRemove(false);
    // Set before the state changes, so a listener on ReadyToInstall already finds
    // hasPendingUpdate() true.
    m_packagePath = QFileInfo(m_packageFile->fileName()).absoluteFilePath();
    changeState(ReadyToInstall);
}

void UpdateManager::failDownload()
{
    // The temporary file removes itself: a partial or wrong package never stays behind.
    m_packageFile.reset();
    changeState(Error);
}

void UpdateManager::forgetUpdate()
{
    if (m_packagePath.isNull())
        return;
    QFile::remove(m_packagePath);
    // Null rather than merely empty, because hasPendingUpdate() and aboutToQuit() test isNull().
    m_packagePath = QString();
}

void UpdateManager::aboutToQuit()
{
    if (m_packagePath.isNull())
        return;
    // Checked again right before it is handed to the installer with administrator rights; the
    // record for the next start is written only for a package that passed.
    UpdatePackage::Check const check = UpdatePackage::check(m_packagePath, m_expectedSha256);
    if (check != UpdatePackage::Check::Ok) {
        qWarning().noquote() << "The update package is not installed; it is" << UpdatePackage::describe(check);
        QFile::remove(m_packagePath);
        return;
    }
    // Recorded before the installer starts, since the installer runs on independently of this
    // program.
    JyxSettings::saveCurrentVersion(m_packagePath, m_expectedSha256);
    if (!m_runner(INSTALLER_PROGRAM, installerArguments(m_packagePath)))
        qWarning().noquote() << "The update installer could not be started";
}
