/*
 * Holds the process's one store in a function-local static, created as a memory store on first
 * use, so instance() has an object to return even before any install().
 */
#include "settings/SecretStore.h"

namespace {

std::unique_ptr<SecretStore>& installedStore()
{
    static std::unique_ptr<SecretStore> store = std::make_unique<MemorySecretStore>();
    return store;
}

} // namespace

SecretStore::~SecretStore() = default;

SecretStore& SecretStore::instance()
{
    return *installedStore();
}

void SecretStore::install(std::unique_ptr<SecretStore> store)
{
    // The assignment destroys the previous store, so a reference taken earlier from instance()
    // must not be used after it.
    installedStore() = store ? std::move(store) : std::make_unique<MemorySecretStore>();
}

QString MemorySecretStore::readSecret(QString const& key) const
{
    return m_secrets.value(key);
}

bool MemorySecretStore::writeSecret(QString const& key, QString const& secret)
{
    if (secret.isEmpty())
        m_secrets.remove(key);
    else
        m_secrets.insert(key, secret);
    return true;
}

void MemorySecretStore::removeSecret(QString const& key)
{
    m_secrets.remove(key);
}
