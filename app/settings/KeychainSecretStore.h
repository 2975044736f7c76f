#pragma once
// KeychainSecretStore: the SecretStore that keeps secrets in the desktop keyring, so that a
// refresh token or a pass code outlives the program without ever being written to a file of
// ours.
//
// The keyring is asynchronous and cannot list its entries, so all secrets of the program live in
// one keyring entry, a JSON object of key and secret, read once when the store opens and written
// whole after each change. Reads are served from memory. Writes go out one at a time; changes
// made while one is on its way are written by the next. A write's confirmation (see SecretStore)
// is true once the keyring has stored a state that includes it.
//
// open() waits (running the event loop) for the first read, for at most the given time. When
// the keyring cannot be reached (no keyring service, access refused, no answer) it gives null:
// the program then keeps refresh tokens in memory, never in a plain file, while lap-timer pass
// codes stay in the settings file (installKeyringSecretStore logs both once).
//
// The keyring is reached through a KeychainBackend: QtKeychainBackend in the program (the
// desktop's Secret Service or KWallet over D-Bus, without the library's plain-text fallback),
// a fake in tests. GUI thread only.

#include "settings/SecretStore.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

class KeychainBackend
{
public:
    enum class Result {
        Ok,
        NotFound,    // the keyring works but holds no such entry
        Unavailable, // no keyring, or access refused
        Failed,      // any other failure
    };
    using ReadDone = std::function<void(Result result, QByteArray const& data)>;
    using WriteDone = std::function<void(Result result)>;

    virtual ~KeychainBackend();
    // Each calls done once, later (from the event loop) or inside the call.
    virtual void read(QString const& key, ReadDone done) = 0;
    virtual void write(QString const& key, QByteArray const& data, WriteDone done) = 0;
};

class QtKeychainBackend : public KeychainBackend
{
public:
    explicit QtKeychainBackend(QString service);
    void read(QString const& key, ReadDone done) override;
    void write(QString const& key, QByteArray const& data, WriteDone done) override;

private:
    QString m_service;
};

class KeychainSecretStore : public SecretStore
{
public:
    // The keyring entry that holds the secrets.
    static QString const ENTRY_KEY;

    static std::unique_ptr<KeychainSecretStore> open(std::unique_ptr<KeychainBackend> backend, int timeoutMs);
    // The time-out of an open() that waits for the keyring's first answer; null when none waits.
    static QTimer* openTimeout();
    ~KeychainSecretStore() override;

    QString readSecret(QString const& key) const override;
    void removeSecret(QString const& key) override;
    void writeSecretAndConfirm(QString const& key, QString const& secret, WriteConfirmation confirmed) override;
    bool isPersistent() const override { return true; }

    // Whether a write is on its way or waiting.
    bool isWriting() const;
    // Runs the event loop until every change is written or the time is up; true when written.
    bool flush(int timeoutMs);

private:
    KeychainSecretStore(std::unique_ptr<KeychainBackend> backend, QHash<QString, QString> secrets);
    void changed(WriteConfirmation confirmed);
    void writeNext();

    std::unique_ptr<KeychainBackend> m_backend;
    QHash<QString, QString> m_secrets;
    // Confirmations of the write on its way, and of changes made since it started.
    QList<WriteConfirmation> m_writing;
    QList<WriteConfirmation> m_waiting;
    bool m_inFlight = false;
    bool m_dirty = false;
    bool m_warned = false; // a failed write is logged once
    // Pending answers of the backend hold a weak handle: a store destroyed before they come is left alone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// Installs a KeychainSecretStore over the desktop keyring as the SecretStore, or, without a
// reachable keyring, logs once where the secrets stay: refresh tokens in memory for this run,
// pass codes in the settings file. True when installed.
bool installKeyringSecretStore(std::unique_ptr<KeychainBackend> backend = nullptr, int timeoutMs = 5000);
// Waits, at most the given time, for the keyring store's writes (at the program's end).
void flushKeyringSecretStore(int timeoutMs = 3000);
