/*
 * Keeps the secrets in memory and mirrors them to one keyring entry through an asynchronous
 * backend. `installKeyringSecretStore` starts it: `open()` blocks on the first read and builds the
 * map, and a null store leaves the installed one untouched. After that each change goes through
 * `changed()` to `writeNext()`, whose answer starts another write if more changes came in
 * meanwhile. The flags `m_inFlight` and `m_dirty` carry this cycle, and `flush()` waits until both
 * are clear.
 */
#include "settings/KeychainSecretStore.h"

#include "settings/JyxSettings.h"

#include "model/platform/ProgramIdentity.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <qt5keychain/keychain.h>

// The edition number is part of the key, so edition 3 would use "secrets-E3" and editions sharing
// a service name keep separate entries.
QString const KeychainSecretStore::ENTRY_KEY = QStringLiteral("secrets-E%1").arg(EDITION_NUMBER);

KeychainBackend::~KeychainBackend() = default;

// QtKeychain.

namespace {

// `open()` accepts Ok and NotFound and treats the other two alike, so an error code added here
// decides whether a store can open at all.
KeychainBackend::Result resultOf(QKeychain::Job const* job)
{
    switch (job->error()) {
    case QKeychain::NoError: return KeychainBackend::Result::Ok;
    case QKeychain::EntryNotFound: return KeychainBackend::Result::NotFound;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented: return KeychainBackend::Result::Unavailable;
    default: return KeychainBackend::Result::Failed;
    }
}

} // namespace

QtKeychainBackend::QtKeychainBackend(QString service)
    : m_service(std::move(service))
{
}

void QtKeychainBackend::read(QString const& key, ReadDone done)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    // The library deletes a finished job by itself, so result and data are taken out inside this
    // handler. The cast holds because the handler is connected only to the read job created above.
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job* finished) {
        done(resultOf(finished), static_cast<QKeychain::ReadPasswordJob*>(finished)->binaryData());
    });
    job->start();
}

void QtKeychainBackend::write(QString const& key, QByteArray const& data, WriteDone done)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setBinaryData(data);
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job* finished) { done(resultOf(finished)); });
    job->start();
}

// The store.

namespace {
// Points at a timer on the stack of `open()`, hence set just before its event loop runs and
// cleared right after.
QTimer* s_openTimeout = nullptr; // GUI thread only
} // namespace

QTimer* KeychainSecretStore::openTimeout()
{
    return s_openTimeout;
}

std::unique_ptr<KeychainSecretStore> KeychainSecretStore::open(std::unique_ptr<KeychainBackend> backend, int timeoutMs)
{
    // Shared with the callback rather than kept on the stack, since the backend may answer after
    // the wait has timed out and `open()` has returned.
    struct Answer
    {
        bool done = false;
        KeychainBackend::Result result = KeychainBackend::Result::Failed;
        QByteArray data;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    QPointer<QEventLoop> const waiting(&loop);
    backend->read(ENTRY_KEY, [answer, waiting](KeychainBackend::Result result, QByteArray const& data) {
        *answer = {true, result, data};
        if (waiting)
            waiting->quit();
    });
    // A backend that answered inside `read()` has already called `quit()`, which does nothing to a
    // loop not yet running; entering it would wait out the whole time-out.
    if (!answer->done) {
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(timeoutMs);
        s_openTimeout = &timeout;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        s_openTimeout = nullptr;
    }
    // NotFound is the normal first start: the data is empty, parses to an empty object and gives a
    // store without secrets.
    if (!answer->done || (answer->result != KeychainBackend::Result::Ok && answer->result != KeychainBackend::Result::NotFound))
        return nullptr;
    QHash<QString, QString> secrets;
    QJsonObject const stored = QJsonDocument::fromJson(answer->data).object();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.value().isString())
            secrets.insert(it.key(), it.value().toString());
    }
    return std::unique_ptr<KeychainSecretStore>(new KeychainSecretStore(std::move(backend), std::move(secrets)));
}

KeychainSecretStore::KeychainSecretStore(std::unique_ptr<KeychainBackend> backend, QHash<QString, QString> secrets)
    : m_backend(std::move(backend))
    , m_secrets(std::move(secrets))
{
}

KeychainSecretStore::~KeychainSecretStore() = default;

QString KeychainSecretStore::readSecret(QString const& key) const
{
    return m_secrets.value(key);
}

// An unknown key causes no keyring write.
void KeychainSecretStore::removeSecret(QString const& key)
{
    if (m_secrets.remove(key) > 0)
        changed(WriteConfirmation());
}

// An empty secret deletes the entry. Even an unchanged value is written, because the confirmation
// is answered only by a write.
void KeychainSecretStore::writeSecretAndConfirm(QString const& key, QString const& secret, WriteConfirmation confirmed)
{
    if (secret.isEmpty())
        m_secrets.remove(key);
    else
        m_secrets.insert(key, secret);
    changed(std::move(confirmed));
}

void KeychainSecretStore::changed(WriteConfirmation confirmed)
{
    // Queued before `writeNext()`, which takes over the waiting list for the write it starts.
    if (confirmed)
        m_waiting.append(std::move(confirmed));
    m_dirty = true;
    if (!m_inFlight)
        writeNext();
}

// Changes made during a write are merged: if B and C arrive while A is being written, one further
// write carries both and answers both confirmations.
void KeychainSecretStore::writeNext()
{
    QJsonObject stored;
    for (auto it = m_secrets.cbegin(); it != m_secrets.cend(); ++it)
        stored.insert(it.key(), it.value());
    m_writing = std::move(m_waiting);
    m_waiting.clear();
    // Both flags are set before the backend is called, as it may answer inside `write()`; set
    // afterwards, they would overwrite what the answer left.
    m_dirty = false;
    m_inFlight = true;
    std::weak_ptr<int> const alive = m_alive;
    m_backend->write(ENTRY_KEY, QJsonDocument(stored).toJson(QJsonDocument::Compact),
        [this, alive](KeychainBackend::Result result) {
            if (alive.expired())
                return;
            bool const persisted = result == KeychainBackend::Result::Ok;
            // After a failure the secrets stay in memory and go out again with the next change,
            // since each write carries the whole map.
            if (!persisted && !m_warned) {
                m_warned = true;
                qWarning("The desktop keyring did not store the program's secrets");
            }
            // Taken out first because `writeNext()` refills `m_writing`. Confirmations run last,
            // from local variables, when the store's state is already consistent for calls they
            // make back into it.
            QList<WriteConfirmation> const written = std::move(m_writing);
            m_writing.clear();
            m_inFlight = false;
            if (m_dirty)
                writeNext();
            for (WriteConfirmation const& confirmed : written)
                confirmed(persisted);
        });
}

bool KeychainSecretStore::isWriting() const
{
    return m_inFlight || m_dirty;
}

bool KeychainSecretStore::flush(int timeoutMs)
{
    QDeadlineTimer const deadline(timeoutMs);
    // Polls in slices of about 10 ms, so the deadline can be overrun by roughly one slice. With a
    // time of 0 no events are processed.
    while (isWriting() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return !isWriting();
}

bool installKeyringSecretStore(std::unique_ptr<KeychainBackend> backend, int timeoutMs)
{
    if (!backend)
        backend = std::make_unique<QtKeychainBackend>(PROGRAM_NAME);
    std::unique_ptr<KeychainSecretStore> store = KeychainSecretStore::open(std::move(backend), timeoutMs);
    if (!store) {
        // Each kind of secret where it stays: the settings file keeps no refresh token, but keeps a
        // pass code, so that a remembered lap timer still connects after a restart.
        qWarning().noquote() << "No desktop keyring could be reached: cloud logins are kept in memory for this run "
                                "only; lap-timer pass codes are kept in the settings file"
                             << JyxSettings::settingsFileName();
        return false;
    }
    SecretStore::install(std::move(store));
    return true;
}

// Does nothing when another kind of store is installed, for instance after the keyring could not
// be reached.
void flushKeyringSecretStore(int timeoutMs)
{
    if (auto* keyring = dynamic_cast<KeychainSecretStore*>(&SecretStore::instance()))
        keyring->flush(timeoutMs);
}
