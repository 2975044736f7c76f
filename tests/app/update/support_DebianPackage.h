#pragma once
// Debian packages for the update tests, built with dpkg-deb from a control file and one file of
// filler (uncompressed, so the package is about `fillerBytes` long). Built once per argument set.

#include <QByteArray>
#include <QString>

namespace pellwick::test {

// extraFields: more control lines ("Conflicts: other\n"), after the usual ones.
QByteArray debianPackage(QString const& package, QString const& version, int fillerBytes = 70000,
                         QString const& extraFields = QString());

} // namespace pellwick::test
