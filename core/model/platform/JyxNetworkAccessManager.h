#pragma once
// The one network access manager of the process. All HTTP traffic (cloud client and login, the
// online track database, satellite imagery, the update check) goes through it so that
// connections, caches and cookies are shared.
//
// getNetwork() creates the manager on its first call (exactly once, from whichever thread calls
// first; it is then handed to the application's thread) and never destroys it. Callers use it on
// the GUI thread.

#include <QNetworkAccessManager>
#include <QString>

class JyxNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit JyxNetworkAccessManager(QObject* parent = nullptr);

protected:
    // Forwards unchanged: requests go out exactly as the callers build them.
    QNetworkReply* createRequest(
        QNetworkAccessManager::Operation operation, QNetworkRequest const& request, QIODevice* data) override;
};

JyxNetworkAccessManager* getNetwork();

// The base address of the maker's web service: "https://" and the service's host name, the same
// in every cloud environment (the cloud client keeps its own, environment-dependent addresses).
// Built on the first call and kept for the life of the program.
QString getHost();

// Whether a service's base address may be used: an "https" address with a host and without user
// information. Services whose address comes from the settings are refused otherwise.
bool isHttpsServiceAddress(QString const& address);
