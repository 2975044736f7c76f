#pragma once
// Hands the channel tables of the logger families to the store's channel lookups (see
// LoggerChannelTables.h in the model). Call once at start-up, before any store looks up a logger
// channel; calling it again is harmless. It also hands the store the reader of its sample package
// (installSampleDataReader, see store/engine/SampleData.h).

void installLoggerChannelTables();
