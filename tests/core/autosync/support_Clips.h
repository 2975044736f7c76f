#pragma once
// Clips shared by the auto-sync tests, written once per test program into a temporary folder.

#include "MediaClipWriter.h"

#include <QString>

namespace autosynctest {

// The folder of the program's clips.
QString clipFolder();

// Writes the clip into the folder unless it is there already; returns its path. The test fails
// when it cannot be written.
QString clip(QString const& name, pellwick::test::ClipSpec const& spec = pellwick::test::ClipSpec());

// Keeps FFmpeg from printing what it rejects (the tests feed it damaged files on purpose).
void quietMediaLibrary();

} // namespace autosynctest
