/*
 * Defines the constructors of the exception classes and, through one macro, a raise and clone pair
 * for each of them. Messages travel up the base constructors to Exception, while the classes in
 * between keep extras such as a code or a detail text. Several classes fix their message
 * themselves, so code that throws them passes none.
 */
#include "model/foundation/Exception.h"

// Both bodies must be compiled for the concrete class: `throw *this` throws the static type, so a
// class that inherited its parent's raise() would be thrown as the parent and lose its own fields,
// and handlers for it would not match. clone() returns a new object that the caller owns.
#define JYX_EXCEPTION_COPY(Class)                                                                                      \
    void Class::raise() const                                                                                          \
    {                                                                                                                  \
        throw *this;                                                                                                   \
    }                                                                                                                  \
    Class* Class::clone() const                                                                                        \
    {                                                                                                                  \
        return new Class(*this);                                                                                       \
    }

Exception::Exception()
    : m_message(QStringLiteral("Invalid Exception"))
{
}

Exception::Exception(QString const& message)
    : m_message(message)
{
}

Exception::~Exception() = default;

DataException::DataException(QString const& message, int code)
    : Exception(message)
    , m_code(code)
{
}

WrongFileFormatException::WrongFileFormatException()
    : DataException(QStringLiteral("This parser can't parse that file."), 0)
{
}

// Delegates with the message alone, so the default of tryNextParser in the class declaration
// decides that flag.
WrongFileVersionException::WrongFileVersionException()
    : WrongFileVersionException(QStringLiteral("This file has an invalid version."))
{
}

WrongFileVersionException::WrongFileVersionException(QString const& message, bool tryNextParser)
    : DataException(message, 0)
    , m_tryNextParser(tryNextParser)
{
}

TorvixDataException::TorvixDataException(QString const& message, int code)
    : DataException(message, code)
{
}

StoreException::StoreException(QString const& message, QString const& detail)
    : Exception(message)
    , m_detail(detail)
{
}

StoreClosedException::StoreClosedException()
    : StoreException(QStringLiteral("Cannot use a closed store."))
{
}

StoreCreationInProgressException::StoreCreationInProgressException()
    : StoreException(QStringLiteral("Cannot create a store while a store is already being created."))
{
}

StoreUpgradeAbortedException::StoreUpgradeAbortedException()
    : StoreException(QStringLiteral("Canceled"))
{
}

// Hands both texts to StoreException, which keeps the detail apart from the message.
ChannelMappingConflictException::ChannelMappingConflictException(QString const& message, QString const& detail)
    : StoreException(message, detail)
{
}

ParsingCancelledException::ParsingCancelledException()
    : Exception(QStringLiteral("Parsing canceled"))
{
}

AutosyncException::AutosyncException(QString const& message, int code, QString const& text1, QString const& text2)
    : Exception(message)
    , m_code(code)
    , m_text1(text1)
    , m_text2(text2)
{
}

// A new exception class needs its own line here as well as its constructor.
JYX_EXCEPTION_COPY(Exception)
JYX_EXCEPTION_COPY(DataException)
JYX_EXCEPTION_COPY(WrongFileFormatException)
JYX_EXCEPTION_COPY(WrongFileVersionException)
JYX_EXCEPTION_COPY(TorvixDataException)
JYX_EXCEPTION_COPY(StoreException)
JYX_EXCEPTION_COPY(StoreClosedException)
JYX_EXCEPTION_COPY(StoreCreationInProgressException)
JYX_EXCEPTION_COPY(StoreUpgradeAbortedException)
JYX_EXCEPTION_COPY(ChannelMappingConflictException)
JYX_EXCEPTION_COPY(ParsingCancelledException)
JYX_EXCEPTION_COPY(AutosyncException)
