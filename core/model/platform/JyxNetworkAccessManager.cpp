#include "model/platform/JyxNetworkAccessManager.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>

namespace {
QString const DEFAULT_SERVICE_HOST = QStringLiteral("service.pellwick.com");
} // namespace

JyxNetworkAccessManager::JyxNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent)
{
}

QNetworkReply* JyxNetworkAccessManager::createRequest(
    QNetworkAccessManager::Operation operation, QNetworkRequest const& request, QIODevice* data)
{
    return QNetworkAccessManager::createRequest(operation, request, data);
}

JyxNetworkAccessManager* getNetwork()
{
    static JyxNetworkAccessManager* const s_network = [] {
        auto* network = new JyxNetworkAccessManager();
        QCoreApplication* const application = QCoreApplication::instance();
        if (application && network->thread() != application->thread())
            network->moveToThread(application->thread());
        return network;
    }();
    return s_network;
}

QString getHost()
{
    static QString const s_host = QStringLiteral("https") + QStringLiteral("://") + DEFAULT_SERVICE_HOST;
    return s_host;
}

bool isHttpsServiceAddress(QString const& address)
{
    QUrl const url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
           && url.userInfo().isEmpty();
}
