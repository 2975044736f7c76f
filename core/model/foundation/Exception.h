#pragma once
// The exception family of the system. Failures of stores, streams, files, device links and the
// video auto-sync engine are thrown by value as one of these and caught by reference; lookups
// never throw. Every class implements raise() and clone() by copying itself, so an exception
// carried across threads keeps its class. what() is the standard library's text; the message
// meant for the user is getMessage().

#include <QException>
#include <QMetaType>
#include <QString>

class Exception : public QException
{
public:
    // Message "Invalid Exception".
    Exception();
    explicit Exception(QString const& message);
    ~Exception() override;

    void raise() const override;
    Exception* clone() const override;

    QString getMessage() const { return m_message; }

private:
    QString m_message;
};

// Bad or unreadable data. Code 1 means the data ended too early; other codes are given by the
// throwers (0 when nothing more is known).
class DataException : public Exception
{
public:
    explicit DataException(QString const& message, int code = 0);

    void raise() const override;
    DataException* clone() const override;

    int getCode() const { return m_code; }

private:
    int m_code;
};

// A parser does not take this file; another parser may.
class WrongFileFormatException : public DataException
{
public:
    // "This parser can't parse that file.", code 0.
    WrongFileFormatException();

    void raise() const override;
    WrongFileFormatException* clone() const override;
};

// A file of a version this system cannot read. tryNextParser tells the import whether another
// parser may still take the file (true) or the file is simply newer than this system (false).
class WrongFileVersionException : public DataException
{
public:
    // "This file has an invalid version.", code 0.
    WrongFileVersionException();
    explicit WrongFileVersionException(QString const& message, bool tryNextParser = false);

    void raise() const override;
    WrongFileVersionException* clone() const override;

    bool getTryNextParser() const { return m_tryNextParser; }

private:
    bool m_tryNextParser;
};

// A failure of the Torvix logger-data readers; code 12 unless told otherwise.
class TorvixDataException : public DataException
{
public:
    explicit TorvixDataException(QString const& message, int code = 12);

    void raise() const override;
    TorvixDataException* clone() const override;
};

// A failure of a store. detail holds technical text such as a database error (empty unless given).
class StoreException : public Exception
{
public:
    explicit StoreException(QString const& message, QString const& detail = QString());

    void raise() const override;
    StoreException* clone() const override;

    QString getDetail() const { return m_detail; }

private:
    QString m_detail;
};

// Any store operation after the store was closed.
class StoreClosedException : public StoreException
{
public:
    // "Cannot use a closed store.", empty detail.
    StoreClosedException();

    void raise() const override;
    StoreClosedException* clone() const override;
};

class StoreCreationInProgressException : public StoreException
{
public:
    // "Cannot create a store while a store is already being created.", empty detail.
    StoreCreationInProgressException();

    void raise() const override;
    StoreCreationInProgressException* clone() const override;
};

// The user cancelled a schema upgrade.
class StoreUpgradeAbortedException : public StoreException
{
public:
    // "Canceled", empty detail.
    StoreUpgradeAbortedException();

    void raise() const override;
    StoreUpgradeAbortedException* clone() const override;
};

// A logger channel id is already mapped to another channel.
class ChannelMappingConflictException : public StoreException
{
public:
    explicit ChannelMappingConflictException(QString const& message = QString(), QString const& detail = QString());

    void raise() const override;
    ChannelMappingConflictException* clone() const override;
};

// The user cancelled a parse.
class ParsingCancelledException : public Exception
{
public:
    // "Parsing canceled".
    ParsingCancelledException();

    void raise() const override;
    ParsingCancelledException* clone() const override;
};

// A failure of the video auto-sync engine; the code tells the kind of failure. The two further
// texts are empty unless given.
class AutosyncException : public Exception
{
public:
    AutosyncException(
        QString const& message, int code, QString const& text1 = QString(), QString const& text2 = QString());

    void raise() const override;
    AutosyncException* clone() const override;

    int getCode() const { return m_code; }
    QString getText1() const { return m_text1; }
    QString getText2() const { return m_text2; }

private:
    int m_code;
    QString m_text1;
    QString m_text2;
};

Q_DECLARE_METATYPE(Exception)
