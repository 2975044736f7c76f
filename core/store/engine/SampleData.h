#pragma once
// Where the sample session that a new store receives lives, and how it is read.
//
// The sample package ("sampledata1.jyx") ships in the sample folder beside the program:
// ../share/pellwick/SampleData for an installed program and a build tree alike, else a
// SampleData folder right beside the program. Tests point the folder elsewhere.
//
// The store cannot read packages itself (the readers build on the store): the import library
// installs the reader once at start-up (installLoggerChannelTables() does it). Until then
// SqliteStore::addSampleData throws a StoreException saying so.
//
// GUI thread only; the reader and folder are set once at start-up or by a test.

#include "model/foundation/JyxReference.h"
#include "model/storage/Store.h"

#include <QString>

#include <functional>

namespace SampleData {

// Parses a package file the way the import does, for the target store; returns the scratch
// store that the caller closes. Throws what the import throws.
using Reader = std::function<JyxReference<Store>(QString const& fileName, JyxReference<Store> const& target)>;

void setReader(Reader reader);
Reader const& getReader();

// "sampledata<version>.jyx".
QString fileName(int version);

// The sample folder beside a program in that folder, with a trailing slash.
QString findFolder(QString const& programFolder);
// The sample folder in use, with a trailing slash.
QString getFolder();
// Uses another folder; an empty text goes back to the one beside the program.
void setFolder(QString const& folder);

// The folder followed by the file name of the path (the text after its last '/' or '\'), so a
// path written on another machine lands in the sample folder; null when the path names no file.
QString repointToFolder(QString const& path);

} // namespace SampleData
