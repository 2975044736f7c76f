#pragma once
// SecretStore: where the settings keep what must not sit in the settings file (cloud refresh
// tokens, lap-timer pass codes). The settings file keeps the shape of its records and leaves
// these out; the secret goes here under a key that the settings build from the record.
//
// One process-wide store, used on the GUI thread only. Until another store is installed (the
// desktop keyring, KeychainSecretStore), secrets live in memory for the life of the process.
// install() takes ownership; installing null brings back a fresh memory store.
//
// A write is at once visible to readSecret; whether it outlives the program is known later:
// writeSecretAndConfirm reports it, so that a caller can keep a secret where it was until a
// persistent store has it.

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class SecretStore
{
public:
    virtual ~SecretStore();

    // The secret under the key; empty when there is none.
    virtual QString readSecret(QString const& key) const = 0;
    // Stores the secret under the key; an empty secret removes the key.
    virtual void writeSecret(QString const& key, QString const& secret) = 0;
    virtual void removeSecret(QString const& key) = 0;

    // persisted: the secret now outlives the program (false when the write failed or the store
    // keeps secrets in memory only).
    using WriteConfirmation = std::function<void(bool persisted)>;
    // As writeSecret, then confirmed is called once: inside the call or later on the GUI thread.
    // This store keeps secrets in memory: it confirms false at once.
    virtual void writeSecretAndConfirm(QString const& key, QString const& secret, WriteConfirmation confirmed);
    // Whether secrets written here outlive the program.
    virtual bool isPersistent() const { return false; }

    static SecretStore& instance();
    static void install(std::unique_ptr<SecretStore> store);
};

class MemorySecretStore : public SecretStore
{
public:
    QString readSecret(QString const& key) const override;
    void writeSecret(QString const& key, QString const& secret) override;
    void removeSecret(QString const& key) override;

private:
    QHash<QString, QString> m_secrets;
};
