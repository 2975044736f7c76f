/*
 * Fixes the default messages, codes and extra fields of the exception classes. It also shows that
 * class and fields survive the ways an exception travels: caught as a base, cloned and raised
 * again, copied and rethrown, or stored in a QVariant. The tests share no state, and they read the
 * text through getMessage because what returns something else.
 */
#include "model/foundation/Exception.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <memory>

TEST(Exception, DefaultMessagesAndFields)
{
    EXPECT_EQ(Exception().getMessage(), QStringLiteral("Invalid Exception"));
    EXPECT_EQ(WrongFileFormatException().getMessage(), QStringLiteral("This parser can't parse that file."));
    EXPECT_EQ(WrongFileFormatException().getCode(), 0);
    EXPECT_EQ(WrongFileVersionException().getMessage(), QStringLiteral("This file has an invalid version."));
    EXPECT_FALSE(WrongFileVersionException().getTryNextParser());
    EXPECT_EQ(StoreClosedException().getMessage(), QStringLiteral("Cannot use a closed store."));
    EXPECT_EQ(StoreCreationInProgressException().getMessage(),
        QStringLiteral("Cannot create a store while a store is already being created."));
    EXPECT_EQ(StoreUpgradeAbortedException().getMessage(), QStringLiteral("Canceled"));
    EXPECT_EQ(ParsingCancelledException().getMessage(), QStringLiteral("Parsing canceled"));
    // Given just a message, this class reports code 12 while DataException reports 0, so the
    // default code depends on the class.
    EXPECT_EQ(TorvixDataException(QStringLiteral("x")).getCode(), 12);
    EXPECT_EQ(DataException(QStringLiteral("x")).getCode(), 0);
    EXPECT_TRUE(StoreException(QStringLiteral("x")).getDetail().isEmpty());

    AutosyncException const autosync(QStringLiteral("Not enough data in the run"), 4);
    EXPECT_EQ(autosync.getCode(), 4);
    EXPECT_TRUE(autosync.getText1().isEmpty());
    EXPECT_TRUE(autosync.getText2().isEmpty());
}

TEST(Exception, WhatIsNotTheMessage)
{
    DataException const e(QStringLiteral("Read past the end of the stream"), 1);
    // Compares the characters, not the pointers. Code that shows an error to the user has to call
    // getMessage.
    EXPECT_STRNE(e.what(), "Read past the end of the stream");
}

TEST(Exception, CaughtAsBaseKeepsMessageAndDetail)
{
    try {
        throw StoreClosedException();
    } catch (StoreException const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Cannot use a closed store."));
        EXPECT_TRUE(e.getDetail().isEmpty());
    }
    try {
        throw WrongFileFormatException();
    } catch (DataException const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("This parser can't parse that file."));
    }
    // The flag would turn true if cancelling were a kind of DataException. It must stay false, so
    // that a handler for bad data does not swallow a cancellation.
    bool caughtAsData = false;
    try {
        try {
            throw ParsingCancelledException();
        } catch (DataException const&) {
            caughtAsData = true;
        }
    } catch (Exception const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Parsing canceled"));
    }
    EXPECT_FALSE(caughtAsData);
}

TEST(Exception, CloneAndRaiseKeepClassAndFields)
{
    // The cast hides the real class from the compiler, so clone has to find it through virtual
    // dispatch. The caller owns the result, which outlives the temporary it was made from.
    std::unique_ptr<Exception> const stored(
        static_cast<Exception const&>(WrongFileVersionException(QStringLiteral("newer"), true)).clone());
    try {
        stored->raise();
        // Reached only if raise comes back without throwing, which would otherwise let the test
        // pass unnoticed.
        FAIL() << "raise() returned";
    } catch (WrongFileVersionException const& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("newer"));
        EXPECT_TRUE(e.getTryNextParser());
    }

    // Here the clone is held as the Qt base class, and raise must still throw a StoreException
    // with its detail.
    std::unique_ptr<QException> const store(
        StoreException(QStringLiteral("failed"), QStringLiteral("disk I/O")).clone());
    try {
        store->raise();
    } catch (StoreException const& e) {
        EXPECT_EQ(e.getDetail(), QStringLiteral("disk I/O"));
    }

    try {
        try {
            throw DataException(QStringLiteral("Unexpected magic"), 4);
        } catch (DataException const& e) {
            // Copies the caught object and throws the copy out of the handler; the code 4 has to
            // come along.
            DataException copy = e;
            throw copy;
        }
    } catch (DataException const& e) {
        EXPECT_EQ(e.getCode(), 4);
    }

    // The pointer from clone goes into this unique_ptr without a cast, so clone must return the
    // class's own type and not the base type.
    std::unique_ptr<AutosyncException> const autosync(
        AutosyncException(QStringLiteral("Could not load model file"), 5, QStringLiteral("a"), QStringLiteral("b"))
            .clone());
    EXPECT_EQ(autosync->getCode(), 5);
    EXPECT_EQ(autosync->getText2(), QStringLiteral("b"));
}

TEST(Exception, TravelsInQVariant)
{
    QVariant const value = QVariant::fromValue(Exception(QStringLiteral("Thread was interrupted.")));
    EXPECT_STREQ(value.typeName(), "Exception");
    EXPECT_EQ(value.value<Exception>().getMessage(), QStringLiteral("Thread was interrupted."));
    // An empty QVariant yields a default-constructed value, which is why the default message
    // appears.
    EXPECT_EQ(QVariant().value<Exception>().getMessage(), QStringLiteral("Invalid Exception"));
}
