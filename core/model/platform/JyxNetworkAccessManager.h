#pragma once
// The one network access manager of the process. All HTTP traffic (cloud client and login, the
// online track database, satellite imagery, the update check) goes through it so that
// connections, caches and cookies are shared.
//
// getNetwork() creates the manager on its first call (exactly once, from whichever thread calls
// first; it is then handed to the application's thread); it goes with the application, its
// connections with it. Callers use it on the GUI thread.

#include <QNetworkAccessManager>
#include <QString>

class JyxNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit JyxNetworkAccessManager(QObject* parent = nullptr);

    // An idempotent GET that is sent again, at most `resends` times, when it ends with the
    // connection closed before any of its answer arrived (no status, no byte). When one
    // connection to a host breaks off, Qt fails every request still queued for that host with the
    // same error, although they never went out; a server that closes an idle connection as a
    // request arrives on it does the same to that request. The reply is the caller's, as from
    // get(); signals, headers, attributes and the body are those of the last attempt.
    QNetworkReply* getResending(QNetworkRequest const& request, int resends = 2);

protected:
    // Forwards unchanged: requests go out exactly as the callers build them.
    QNetworkReply* createRequest(
        QNetworkAccessManager::Operation operation, QNetworkRequest const& request, QIODevice* data) override;
};

JyxNetworkAccessManager* getNetwork();

// Keeps Qt from polling the network configurations (a poll every 10 s stalls the program on some
// systems). Sets QT_BEARER_POLL_TIMEOUT to the longest interval a timer takes: a negative value
// stops the polling as well, but Qt then refuses the timer with a warning at every start of a
// request. Called by the program before any Qt object exists.
void disableNetworkConfigurationPolling();

// The base address of the maker's web service: "https://" and the service's host name, the same
// in every cloud environment (the cloud client keeps its own, environment-dependent addresses).
// Built on the first call and kept for the life of the program.
QString getHost();

// Whether a service's base address may be used: an "https" address with a host and without user
// information. Services whose address comes from the settings are refused otherwise.
bool isHttpsServiceAddress(QString const& address);
