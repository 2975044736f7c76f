#pragma once
// The version steps of the setup files. Loggers with older firmware write older versions of
// "LocalSetup.bin" (11 to 14) and "GlobalSetup.bin" (11 to 16): a file image (8-byte header
// and body) is upgraded step by step to the current version before it is decoded, and a new
// image is built at the current version and downgraded step by step to the version the device
// wrote. "Tracks.bin" has only version 1.
//
// Every step changes the image in place and returns whether it succeeded; a failed chain
// leaves a half-converted image, which the callers throw away.

#include "devices/dramo/DramoSetupRecords.h"

#include <QByteArray>

namespace DramoSetup {

// One step: changes the image by one version.
using SetupStep = bool (*)(QByteArray& image);

// The body size of a version of the file type; -1 for a version the type does not have.
int getBodySize(SetupType type, int version);

// The version in the image's header; -1 when the magic differs or the version is below 11.
int readImageVersion(QByteArray const& image, MagicUnion const& magic);

// Brings a local or global image up to the current version. False when the chain stops before
// (an unreadable version, a version above the current one, a step missing or failing).
bool upgradeSetup(QByteArray& image, SetupType type);

// Brings an image down to `version` with the steps of `table` (indexed by the version a step
// starts from, `length` entries). False for a version above the image's or one the steps cannot
// reach, and for a failing step.
bool downgradeSetup(QByteArray& image, int version, MagicUnion const& magic, SetupStep const* table, int length);

// downgradeSetup with the local or global table.
bool downgradeSetup(QByteArray& image, SetupType type, int version);

} // namespace DramoSetup
