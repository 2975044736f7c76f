#pragma once
// The signature that vouches for an update: the update service's answer names the package's
// SHA-256 and carries an Ed25519 signature, made with the signer's private key, over the text
// "pellwick-update\n" followed by that SHA-256 in lower-case hexadecimal. The program holds the
// public key from its build (UpdateManager::buildPublicKey) and downloads nothing whose signature
// does not verify with it: a package is trusted because its signer vouches for its bytes, not
// because of the host it came from.

#include <QByteArray>
#include <QString>

namespace UpdateSignature {

int constexpr PUBLIC_KEY_BYTES = 32;
int constexpr SIGNATURE_BYTES = 64;

// The bytes signed for a package of this SHA-256 (64 hexadecimal digits, any case).
QByteArray signedMessage(QString const& sha256);

// Whether signature is publicKey's Ed25519 signature of the package's signed message; false for
// a key or signature of the wrong size.
bool verify(QByteArray const& publicKey, QString const& sha256, QByteArray const& signature);

} // namespace UpdateSignature
