#pragma once
// SecretStore: where the settings keep what must not sit in the settings file (cloud refresh
// tokens, lap-timer pass codes). The settings file keeps the shape of its records and leaves
// these out; the secret goes here under a key that the settings build from the record.
//
// One process-wide store, used on the GUI thread only. Until another store is installed (the
// desktop keyring), secrets live in memory for the life of the process. install() takes
// ownership; installing null brings back a fresh memory store.
//
// A store that does not outlive the process (isPersistent() false) is no place to move a secret
// to that the settings file keeps today: moved there, it would be gone at the next start. Such
// secrets stay where the file keeps them until a persistent store confirms a write.

#include <QHash>
#include <QString>

#include <memory>

class SecretStore
{
public:
    virtual ~SecretStore();

    // The secret under the key; empty when there is none.
    virtual QString readSecret(QString const& key) const = 0;
    // Stores the secret under the key; an empty secret removes the key. True when the store
    // confirms that the secret is kept.
    virtual bool writeSecret(QString const& key, QString const& secret) = 0;
    virtual void removeSecret(QString const& key) = 0;
    // Whether what is written outlives the process.
    virtual bool isPersistent() const = 0;

    static SecretStore& instance();
    static void install(std::unique_ptr<SecretStore> store);
};

class MemorySecretStore : public SecretStore
{
public:
    QString readSecret(QString const& key) const override;
    bool writeSecret(QString const& key, QString const& secret) override;
    void removeSecret(QString const& key) override;
    bool isPersistent() const override { return false; }

private:
    QHash<QString, QString> m_secrets;
};
