#pragma once
// The process-wide sync log of a test program: it chooses its file in the current directory on
// first use, so this gives it a folder of its own that outlives every test (the logger, made
// later, is destroyed first at exit). Call it before a test changes the current directory.

class QjSyncLogger;

namespace pellwick::test {

QjSyncLogger& sharedSyncLogger();

} // namespace pellwick::test
