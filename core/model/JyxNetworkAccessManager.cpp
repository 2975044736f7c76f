/*
 * Provides one network manager for the whole process and the base address of the service. The host
 * comes from an environment variable if it has the form of a host name, otherwise from the
 * default.
 */
#include "JyxNetworkAccessManager.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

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
        // A QObject can only be pushed away from the thread it lives in, so the move happens here,
        // in the creating thread, before the pointer is handed out.
        if (application && network->thread() != application->thread())
            network->moveToThread(application->thread());
        return network;
    }();
    return s_network;
}

QString serviceHostFor(QString const& environmentValue)
{
    static QRegularExpression const s_host(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*"
                       "(?::[0-9]{1,5})?$"));
    QString const host = environmentValue.trimmed();
    // "localhost:8080" passes; a value with a scheme, a path or a label starting with "-" falls
    // back to the default.
    if (host.isEmpty() || host.size() > 253 || !s_host.match(host).hasMatch())
        return DEFAULT_SERVICE_HOST;
    return host;
}

QString getHost()
{
    // Built once, so a later change of the variable has no effect in a running process.
    static QString const s_host = QStringLiteral("https") + QStringLiteral("://")
        + serviceHostFor(qEnvironmentVariable("PELLWICK_SERVICE_HOST"));
    return s_host;
}
