#pragma once
// The update key of the tests, a key pair made for the tests alone: its public half as the raw
// bytes UpdateManager takes, and signatures of update answers made with its private half
// (programs that sign link OpenSSL::Crypto).

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

#include <memory>

namespace pellwick::test {

inline QByteArray updatePublicKey()
{
    return QByteArray::fromBase64(QByteArrayLiteral("DXLByWQfYGcFPLEzOqrXP+UI98/ugpygNVwGxvnuaLA="));
}

// The signature of message with the tests' private key (Ed25519, 64 bytes).
inline QByteArray signWithUpdateKey(QByteArray const& message)
{
    QByteArray const seed = QByteArray::fromBase64(QByteArrayLiteral("zUMgrPZTBMwzbJt5inoWk8nL7K8No0dnlpfWJYT8TFM="));
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> const key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<unsigned char const*>(seed.constData()),
                                     size_t(seed.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> const context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                          reinterpret_cast<unsigned char const*>(message.constData()), size_t(message.size()))
               != 1)
        return QByteArray();
    return signature;
}

} // namespace pellwick::test
