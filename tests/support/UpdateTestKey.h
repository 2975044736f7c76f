#pragma once
// The update key of the tests, a key made for the tests alone: its public half, as the raw bytes
// UpdateManager takes.

#include <QByteArray>

namespace pellwick::test {

inline QByteArray updatePublicKey()
{
    return QByteArray::fromBase64(QByteArrayLiteral("DXLByWQfYGcFPLEzOqrXP+UI98/ugpygNVwGxvnuaLA="));
}

} // namespace pellwick::test
