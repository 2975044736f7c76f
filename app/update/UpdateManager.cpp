#include "update/UpdateManager.h"

#include "settings/JyxSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTemporaryFile>

namespace {
QString const updateExtension = QStringLiteral("deb");
int constexpr HTTP_OK = 200;
} // namespace

QString const UpdateManager::INSTALLER_PROGRAM = QStringLiteral("/usr/bin/pkexec");

QStringList UpdateManager::installerArguments(QString const& packagePath)
{
    return {QStringLiteral("/usr/bin/apt-get"), QStringLiteral("install"), QStringLiteral("-y"), packagePath};
}

bool UpdateManager::runDetached(QString const& program, QStringList const& arguments)
{
    return QProcess::startDetached(program, arguments);
}

UpdateManager::UpdateManager(
    QObject* parent, QString const& baseUrl, QList<QSslCertificate> const& trustedCas, Runner runner)
    : QObject(parent)
    , m_statusClient(nullptr, baseUrl, trustedCas)
    , m_runner(runner ? std::move(runner) : Runner(&UpdateManager::runDetached))
{
    qRegisterMetaType<UpdateManager::State>("UpdateManager::State");
    connect(&m_statusClient, &ClientStatusManager::clientNeedsUpdate, this, &UpdateManager::clientNeedsUpdate);
    connect(&m_statusClient, &ClientStatusManager::clientOk, this, &UpdateManager::clientOk);
    connect(&m_statusClient, &ClientStatusManager::clientStatusUnknown, this, &UpdateManager::clientStatusUnknown);
}

UpdateManager::~UpdateManager()
{
    if (m_downloadReply)
        m_downloadReply->abort();
}

void UpdateManager::changeState(State state)
{
    m_state = state;
    emit stateChanged(state);
}

void UpdateManager::checkForUpdate()
{
    changeState(Checking);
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

void UpdateManager::clientNeedsUpdate(QString const&, QUrl const& downloadUrl, QString const& sha256)
{
    changeState(Downloading);
    if (m_downloadReply) {
        m_downloadReply->disconnect(this);
        m_downloadReply->abort();
        m_downloadReply->deleteLater();
    }
    // A fresh owner-only file per download: nothing of an earlier attempt can end up in it.
    m_packageFile = std::make_unique<QTemporaryFile>(
        QDir::tempPath() + QStringLiteral("/PellwickUpdate_XXXXXX.") + updateExtension);
    m_hash.reset();
    m_expectedSha256 = sha256.toLower();
    if (!m_packageFile->open()) {
        qWarning().noquote() << "Cannot create the update package file:" << m_packageFile->errorString();
        m_packageFile.reset();
        changeState(Error);
        return;
    }
    m_packageFile->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QNetworkRequest request(downloadUrl);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_statusClient.applyTrust(request);
    m_downloadReply = m_statusClient.network()->get(request);
    connect(m_downloadReply, &QNetworkReply::readyRead, this, &UpdateManager::updateDownloadReadyRead);
    connect(m_downloadReply, &QNetworkReply::finished, this, &UpdateManager::updateDownloadFinished);
}

void UpdateManager::updateDownloadReadyRead()
{
    if (!m_downloadReply || !m_packageFile) {
        failDownload();
        return;
    }
    QByteArray const bytes = m_downloadReply->readAll();
    m_hash.addData(bytes);
    if (m_packageFile->write(bytes) != bytes.size()) {
        m_downloadReply->disconnect(this);
        m_downloadReply->abort();
        m_downloadReply->deleteLater();
        failDownload();
    }
}

void UpdateManager::updateDownloadFinished()
{
    QNetworkReply* reply = m_downloadReply;
    if (!reply || !m_packageFile) {
        failDownload();
        return;
    }
    reply->deleteLater();
    m_downloadReply = nullptr;
    int const status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != HTTP_OK) {
        qWarning().noquote() << "The update download failed:" << status << reply->errorString();
        failDownload();
        return;
    }
    QByteArray const rest = reply->readAll();
    m_hash.addData(rest);
    bool const written = m_packageFile->write(rest) == rest.size() && m_packageFile->flush();
    if (!written || m_hash.result().toHex() != m_expectedSha256.toLatin1()) {
        qWarning().noquote() << "The downloaded update package is not the announced one";
        failDownload();
        return;
    }
    m_packageFile->setAutoRemove(false);
    m_packagePath = QFileInfo(m_packageFile->fileName()).absoluteFilePath();
    m_packageFile->close();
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
    m_packagePath = QString();
}

QByteArray UpdateManager::fileSha256(QString const& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

void UpdateManager::aboutToQuit()
{
    if (m_packagePath.isNull())
        return;
    JyxSettings::saveCurrentVersion(m_packagePath);
    // The file lay in the temporary folder since the download: check it again right before it
    // is handed to the installer with administrator rights.
    if (fileSha256(m_packagePath) != m_expectedSha256.toLatin1()) {
        qWarning().noquote() << "The update package changed after its download; it is not installed";
        QFile::remove(m_packagePath);
        return;
    }
    if (!m_runner(INSTALLER_PROGRAM, installerArguments(m_packagePath)))
        qWarning().noquote() << "The update installer could not be started";
}
