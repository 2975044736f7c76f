#pragma once
// Where a downloaded update package lives and what it must pass before the installer (at quit)
// or the desktop (at the next start, after an installation that did not take) gets it.
//
// The packages lie in the folder "Updates" of the data folder, private to the user (0700), each
// "PellwickUpdate_XXXXXX.deb", owner-only (0600). Before a package is handed on, its path is
// checked without following links: a regular file of that name in that folder, owned by the
// user, mode 0600, whose bytes (read through the same descriptor) have the SHA-256 recorded at
// its download. A downloaded package must also name this program's Debian package and a newer
// version than the running one (read with "dpkg-deb -f", compared with "dpkg --compare-versions").
//
// GUI thread; the dpkg calls block for as long as the tools run (a fraction of a second).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace UpdatePackage {

// The Debian package of this program.
extern QString const PACKAGE_NAME; // "pellwick"

enum class Check {
    Ok,
    Missing,       // no file at the path
    Misplaced,     // not a package name in the update folder, or the folder is not private
    NotRegular,    // a link, a folder or another kind of file
    ForeignOwner,  // owned by another user
    WrongMode,     // other permissions than 0600
    WrongContent,  // the bytes do not have the recorded SHA-256
};

// "<data folder>/Updates".
QString folder();
// Makes the folder when needed and makes it private; false when it is not a private folder of
// the user afterwards.
bool prepareFolder();

// The checks above for the package at path whose SHA-256 is sha256 (64 hexadecimal digits).
Check check(QString const& path, QString const& sha256);
// A few words on a failed check, for the log.
QString describe(Check result);

// Whether the package names this program and a newer version than the running one; a package
// the tools cannot read is not.
bool isNewerVersionOfThisProgram(QString const& path);

// Whether the package declares that installing it removes or takes over other packages
// (Conflicts, Breaks or Replaces naming anything); true for a package the tools cannot read.
bool removesOrReplacesOthers(QString const& path);

// Whether every package that the package needs (Depends and Pre-Depends, every alternative) is
// named in `allowed`, a Depends field: an update brings nothing onto the machine that the
// installed program did not need. False when allowed is null or the package cannot be read.
bool dependsOnlyOn(QString const& path, QString const& allowed);

// The Depends field of this program's installed Debian package; null when the program was not
// installed from its package.
QString installedDepends();

// The package names of a Depends field, every alternative, without versions or architectures;
// empty for text that is no such field.
QStringList dependencyNames(QString const& field);

} // namespace UpdatePackage
