/*
 * Provides the process's shared network manager, a GET reply that can repeat itself, and checks on
 * service addresses. getNetwork() creates the manager under a mutex and registers its teardown
 * with the application. getResending() returns an outer reply that starts its first attempt in its
 * constructor; send() wires an attempt's signals to the outer reply, and attemptFinished() either
 * starts another attempt or publishes the result. Callers hold the outer reply throughout, so a
 * replaced attempt goes unnoticed.
 */
#include "model/platform/JyxNetworkAccessManager.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QThread>
#include <QUrl>

#include <limits>

namespace {
QString const DEFAULT_SERVICE_HOST = QStringLiteral("service.pellwick.com");

// The attributes a reply of the manager may carry (QNetworkRequest's own, below User).
int const LAST_REPLY_ATTRIBUTE = 64;

// A GET seen from outside as one reply: each attempt is a reply of the manager (a child of this
// one) whose signals, metadata and body pass through; an attempt that ends unanswered with the
// connection closed is replaced by a new one while resends remain.
class ResendingGetReply : public QNetworkReply
{
public:
    ResendingGetReply(QNetworkAccessManager* manager, QNetworkRequest const& request, int resends)
        : QNetworkReply(manager)
        , m_manager(manager)
        , m_resends(resends)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        // Unbuffered, so a read goes straight to readData() and the body stays in the attempt
        // instead of being stored twice.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        send();
    }

    void abort() override
    {
        // Set before the attempt is aborted, because that call can emit finished() before it
        // returns and attemptFinished() must then not resend.
        m_aborted = true;
        if (m_attempt)
            m_attempt->abort();
    }

    void close() override
    {
        abort();
        QNetworkReply::close();
    }

    void ignoreSslErrors() override
    {
        // Remembered as well as forwarded, since send() has to apply it again to a later attempt.
        m_ignoreSslErrors = true;
        if (m_attempt)
            m_attempt->ignoreSslErrors();
    }

    void setReadBufferSize(qint64 size) override
    {
        QNetworkReply::setReadBufferSize(size);
        if (m_attempt)
            m_attempt->setReadBufferSize(size);
    }

    bool isSequential() const override { return true; }

    qint64 bytesAvailable() const override
    {
        // The body waits in the attempt, so its count is added; without an open attempt just this
        // device's own count remains.
        return QNetworkReply::bytesAvailable() + (m_attempt && m_attempt->isOpen() ? m_attempt->bytesAvailable() : 0);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // An aborted attempt is closed: nothing more to read.
        return m_attempt && m_attempt->isOpen() ? m_attempt->read(data, maxSize) : -1;
    }

    void sslConfigurationImplementation(QSslConfiguration& configuration) const override
    {
        if (m_attempt)
            configuration = m_attempt->sslConfiguration();
    }

    void ignoreSslErrorsImplementation(QList<QSslError> const& errors) override
    {
        m_ignoredSslErrors = errors;
        if (m_attempt)
            m_attempt->ignoreSslErrors(errors);
    }

private:
    void send()
    {
        // request() still holds the original address even after a redirect changed url(), so a
        // resend starts from the beginning.
        QNetworkReply* const attempt = m_manager->get(request());
        m_attempt = attempt;
        // Ownership moves from the manager to this reply, so deleting the outer reply also deletes
        // its attempt.
        attempt->setParent(this);
        attempt->setReadBufferSize(readBufferSize());
        if (m_ignoreSslErrors)
            attempt->ignoreSslErrors();
        if (!m_ignoredSslErrors.isEmpty())
            attempt->ignoreSslErrors(m_ignoredSslErrors);
        connect(attempt, &QNetworkReply::metaDataChanged, this, [this, attempt] {
            if (attempt != m_attempt)
                return;
            copyMetaData(attempt);
            emit metaDataChanged();
        });
        connect(attempt, &QNetworkReply::readyRead, this, [this, attempt] {
            if (attempt != m_attempt)
                return;
            // From here on a resend is ruled out: the caller may have read part of the body, and a
            // new attempt would deliver it again from the start.
            m_answered = true;
            emit readyRead();
        });
        connect(attempt, &QNetworkReply::downloadProgress, this, [this, attempt](qint64 received, qint64 total) {
            if (attempt != m_attempt)
                return;
            // A report of 0 received bytes leaves the request unanswered; one of 512 marks it
            // answered, even if readyRead has not come yet.
            m_answered = m_answered || received > 0;
            emit downloadProgress(received, total);
        });
        connect(attempt, &QNetworkReply::uploadProgress, this, &QNetworkReply::uploadProgress);
        // Relayed directly, so a slot that calls ignoreSslErrors() on this reply still reaches the
        // attempt while it is waiting for the decision.
        connect(attempt, &QNetworkReply::sslErrors, this, &QNetworkReply::sslErrors);
        connect(attempt, &QNetworkReply::encrypted, this, &QNetworkReply::encrypted);
        connect(attempt, &QNetworkReply::redirected, this, &QNetworkReply::redirected);
        connect(attempt, &QNetworkReply::finished, this, [this, attempt] { attemptFinished(attempt); });
    }

    void attemptFinished(QNetworkReply* attempt)
    {
        if (attempt != m_attempt)
            return;
        // A status without a body also counts as an answer. With 2 resends, m_resends goes 2, 1, 0
        // over the first two unanswered attempts, and a third such failure is reported to the
        // caller.
        bool const unanswered = attempt->error() == QNetworkReply::RemoteHostClosedError && !m_answered
            && !attempt->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (unanswered && !m_aborted && m_resends > 0) {
            --m_resends;
            // Cleared first, so that late signals of the old attempt fail the comparison with
            // m_attempt. Its deletion is deferred because this code runs inside its finished()
            // signal.
            m_attempt = nullptr;
            attempt->deleteLater();
            send();
            return;
        }
        copyMetaData(attempt);
        if (attempt->error() != QNetworkReply::NoError)
            setError(attempt->error(), attempt->errorString());
        // Error and finished state are set before the signals go out, so slots see the final
        // values; errorOccurred() precedes finished(), as in Qt's own replies.
        setFinished(true);
        if (attempt->error() != QNetworkReply::NoError)
            emit errorOccurred(attempt->error());
        emit finished();
    }

    void copyMetaData(QNetworkReply const* attempt)
    {
        setUrl(attempt->url());
        for (RawHeaderPair const& header : attempt->rawHeaderPairs())
            setRawHeader(header.first, header.second);
        // Attributes can't be listed, so the codes from 0 to the limit are probed and unset ones
        // skipped.
        for (int code = 0; code <= LAST_REPLY_ATTRIBUTE; ++code) {
            auto const attribute = QNetworkRequest::Attribute(code);
            QVariant const value = attempt->attribute(attribute);
            if (value.isValid())
                setAttribute(attribute, value);
        }
    }

    QNetworkAccessManager* const m_manager;
    QPointer<QNetworkReply> m_attempt;
    int m_resends;
    bool m_answered = false;
    bool m_aborted = false;
    bool m_ignoreSslErrors = false;
    QList<QSslError> m_ignoredSslErrors;
};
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

QNetworkReply* JyxNetworkAccessManager::getResending(QNetworkRequest const& request, int resends)
{
    return new ResendingGetReply(this, request, resends);
}

namespace {

QMutex s_networkMutex;
JyxNetworkAccessManager* s_network = nullptr;

// The manager's connection thread must not outlive the application: left running past it, an
// event it delivers finds no application and ends the program at its exit.
void endNetwork()
{
    QMutexLocker locker(&s_networkMutex);
    if (!s_network)
        return;
    // Replies still open go first, each with what it holds: the manager's own clean-up takes its
    // replies' replies too (a resending reply's attempt) and would delete those twice.
    qDeleteAll(s_network->findChildren<QNetworkReply*>(QString(), Qt::FindDirectChildrenOnly));
    delete s_network;
    s_network = nullptr;
}

} // namespace

JyxNetworkAccessManager* getNetwork()
{
    QMutexLocker locker(&s_networkMutex);
    if (!s_network) {
        s_network = new JyxNetworkAccessManager();
        QCoreApplication* const application = QCoreApplication::instance();
        if (application) {
            // An object can be moved only from the thread it lives in, which here is the calling
            // thread that has just created it.
            if (s_network->thread() != application->thread())
                s_network->moveToThread(application->thread());
            // Registered once per created manager, as this branch runs just when s_network was
            // null.
            qAddPostRoutine(endNetwork);
        }
    }
    return s_network;
}

void disableNetworkConfigurationPolling()
{
    // As milliseconds, the largest int is nearly 25 days between polls.
    qputenv("QT_BEARER_POLL_TIMEOUT", QByteArray::number(std::numeric_limits<int>::max()));
}

QString getHost()
{
    // The result has no trailing slash, so a path appended to it must begin with one.
    static QString const s_host = QStringLiteral("https") + QStringLiteral("://") + DEFAULT_SERVICE_HOST;
    return s_host;
}

bool isHttpsServiceAddress(QString const& address)
{
    // Strict parsing rejects malformed text that the default mode would repair. QUrl lowercases
    // the scheme, so an uppercase "HTTPS" passes; an empty text is invalid and gives false.
    QUrl const url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
           && url.userInfo().isEmpty();
}
