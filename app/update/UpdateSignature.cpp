/*
 * Builds the text an update's signer signs and checks an Ed25519 signature over it with OpenSSL.
 * verify() takes its message from signedMessage(), and a failure at any step there ends in false.
 */
#include "update/UpdateSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace UpdateSignature {

QByteArray signedMessage(QString const& sha256)
{
    // An upper-case digest gives the same bytes as its lower-case form, so the case in which the
    // SHA-256 arrives cannot break the match.
    return QByteArrayLiteral("pellwick-update\n") + sha256.toLower().toLatin1();
}

bool verify(QByteArray const& publicKey, QString const& sha256, QByteArray const& signature)
{
    // OpenSSL is told below to read PUBLIC_KEY_BYTES from the key's pointer, so a shorter array
    // would be read past its end.
    if (publicKey.size() != PUBLIC_KEY_BYTES || signature.size() != SIGNATURE_BYTES)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> const key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<unsigned char const*>(publicKey.constData()), PUBLIC_KEY_BYTES),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> const context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest argument must be null and the message is passed
    // whole in one call.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    QByteArray const message = signedMessage(sha256);
    // OpenSSL answers 0 for a mismatch and may answer a negative number for an error, so only
    // exactly 1 counts.
    return EVP_DigestVerify(context.get(), reinterpret_cast<unsigned char const*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<unsigned char const*>(message.constData()),
                            size_t(message.size()))
           == 1;
}

} // namespace UpdateSignature
