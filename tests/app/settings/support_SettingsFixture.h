#pragma once
// Settings tests run on a settings file of their own: the fixture gives each test a fresh
// application name (so a fresh file below the temporary XDG_CONFIG_HOME of the test main) and a
// fresh in-memory secret store.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The settings file of this test.
    static QString settingsFile();
    // Replaces the settings file with the given INI text.
    static void writeSettingsFile(QByteArray const& text);
    // The file's bytes; every handle of the code under test has been closed (and synced) by then.
    static QByteArray settingsFileBytes();
};
