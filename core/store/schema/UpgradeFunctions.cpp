#include "store/schema/UpgradeFunctions.h"

#include "model/foundation/Exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QProgressDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace UpgradeFunctions {

QString const SCRIPT_NAME_PATTERN = QStringLiteral(":/update_%1_to_%2.sql");

namespace {

bool isQuote(QChar c)
{
    return c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`');
}

// Cuts a script into statements, one physical line at a time. Quoted text is tracked across
// lines: whitespace inside it is kept as written (a line break inside it stays a line break) and
// a ';' inside it does not end a statement. A doubled quote ('it''s') reads as the end of one
// quoted text and the start of the next, which leaves every other character on the right side.
class ScriptSplitter
{
public:
    // Feeds one line; returns the statements that it completes, each with its ';'.
    QStringList addLine(QString const& line)
    {
        bool const startsInQuote = !m_quote.isNull();
        QChar quoteAtEnd;
        QString const simplified = simplify(line, quoteAtEnd);
        if (!startsInQuote && simplified.startsWith(QLatin1Char(';')))
            return {}; // a comment line: its quotes open nothing
        m_quote = quoteAtEnd;
        if (startsInQuote)
            m_buffer += QLatin1Char('\n');
        else if (!m_buffer.isEmpty() && !simplified.isEmpty())
            m_buffer += QLatin1Char(' ');
        m_buffer += simplified;
        return cutStatements();
    }

private:
    // Trims and collapses whitespace outside quoted text; quoteAtEnd is the quote still open at
    // the end of the line (null: none).
    QString simplify(QString const& line, QChar& quoteAtEnd) const
    {
        QString result;
        result.reserve(line.size());
        QChar quote = m_quote;
        bool pendingSpace = false;
        for (QChar const c : line) {
            if (quote.isNull() && c.isSpace()) {
                pendingSpace = !result.isEmpty();
                continue;
            }
            if (pendingSpace) {
                result += QLatin1Char(' ');
                pendingSpace = false;
            }
            result += c;
            if (quote.isNull()) {
                if (isQuote(c))
                    quote = c;
            } else if (c == quote) {
                quote = QChar();
            }
        }
        // Whitespace at the end of the line inside quoted text was appended as it came.
        quoteAtEnd = quote;
        return result;
    }

    QStringList cutStatements()
    {
        QStringList statements;
        int start = 0;
        for (int i = m_scanPos; i < m_buffer.size(); ++i) {
            QChar const c = m_buffer.at(i);
            if (!m_scanQuote.isNull()) {
                if (c == m_scanQuote)
                    m_scanQuote = QChar();
                continue;
            }
            if (isQuote(c)) {
                m_scanQuote = c;
                continue;
            }
            if (c == QLatin1Char(';') && (i == 0 || m_buffer.at(i - 1) != QLatin1Char('\\'))) {
                QString statement = m_buffer.mid(start, i - start + 1);
                statement.replace(QLatin1String("\\;"), QLatin1String(";"));
                statements << statement;
                start = i + 1;
            }
        }
        m_buffer.remove(0, start);
        m_scanPos = m_buffer.size();
        return statements;
    }

    QString m_buffer; // the pending text; it starts where a statement starts
    int m_scanPos = 0; // the buffer is scanned up to here
    QChar m_scanQuote; // the quote open at m_scanPos (null: none)
    QChar m_quote; // the quote open at the end of the last line (null: none)
};

// Text of a statement without its terminator and surrounding blanks: empty for ";" alone.
bool isEmptyStatement(QString const& statement)
{
    return statement.chopped(1).trimmed().isEmpty();
}

void execPragma(QSqlDatabase& connection, QString const& pragma)
{
    connection.exec(pragma);
}

// After a failed step: roll back and switch foreign keys on again; errors here are ignored.
void undoStep(QSqlDatabase& connection)
{
    connection.rollback();
    execPragma(connection, QStringLiteral("PRAGMA foreign_keys = ON"));
}

} // namespace

void runScript(QString const& path, QSqlDatabase& connection)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw StoreException(QStringLiteral("Could not open script %1").arg(path), QString());
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    if (stream.status() != QTextStream::Ok)
        throw StoreException(QStringLiteral("Could not open script %1").arg(path), QString());

    ScriptSplitter splitter;
    int lineNumber = 0;
    while (!stream.atEnd()) {
        QString const line = stream.readLine();
        if (stream.status() == QTextStream::ReadCorruptData)
            throw StoreException(QStringLiteral("Could not open script %1").arg(path), QString());
        ++lineNumber;
        for (QString const& statement : splitter.addLine(line)) {
            if (isEmptyStatement(statement))
                continue;
            QSqlQuery const query = connection.exec(statement);
            if (!query.isActive()) {
                throw StoreException(QStringLiteral("Error in %1 on line %2: %3")
                                         .arg(path, QString::number(lineNumber), query.lastError().text()),
                    QString());
            }
        }
    }
    // Text left without a terminator at the end of the file is dropped without running.
}

int getVersionNumber(QSqlDatabase& connection)
{
    QSqlQuery query = connection.exec(QStringLiteral("SELECT value FROM settings WHERE key = 'version'"));
    if (query.lastError().type() != QSqlError::NoError) {
        throw StoreException(QStringLiteral("I'm sorry. There was a problem getting the version for database %1.")
                                 .arg(connection.databaseName()),
            query.lastError().text());
    }
    if (query.next())
        return query.value(0).toInt();
    return 0;
}

void throwInitError(QString const& fileName, QString const& detail)
{
    throw StoreException(QStringLiteral("I'm sorry. I was unable to initialize the file at %1.").arg(fileName), detail);
}

void abortUpgrade(bool)
{
    // The exception's own message is "Canceled" with an empty detail.
    throw StoreUpgradeAbortedException();
}

void reportProgress(QProgressDialog* dialog, int value)
{
    if (!dialog)
        return;
    if (dialog->wasCanceled())
        abortUpgrade(true);
    dialog->setValue(value);
    QCoreApplication::processEvents();
    if (dialog->wasCanceled())
        abortUpgrade(true);
}

QList<int> getJyxObjectIds(QSqlDatabase& connection, QString const& table)
{
    QList<int> ids;
    QSqlQuery query = connection.exec(QStringLiteral("SELECT id FROM %0 WHERE removed = 0").arg(table));
    if (!query.isActive())
        return ids;
    while (query.next())
        ids << query.value(0).toInt();
    return ids;
}

bool upgradeToVersion(QSqlDatabase& connection, QString const& fileName, int targetVersion, QProgressDialog* dialog,
    UpgradeSteps const& steps, QString const& scriptNamePattern)
{
    int version = getVersionNumber(connection);
    bool const startedBelowTarget = version < targetVersion;
    while (version < targetVersion) {
        UpgradeStep const step = version < steps.size() ? steps.at(version) : UpgradeStep();
        QString scriptName;
        int newVersion = 0;
        try {
            if (step.foreignKeysOff) {
                QSqlQuery const pragma = connection.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
                if (pragma.lastError().type() != QSqlError::NoError)
                    throw StoreException(
                        QStringLiteral("Could not turn foreign keys off on database."), pragma.lastError().text());
            }
            if (!connection.transaction())
                throw StoreException(
                    QStringLiteral("Could not create transaction on database."), connection.lastError().text());
            if (step.preStep)
                step.preStep(connection, dialog);
            scriptName = scriptNamePattern.arg(version).arg(version + 1);
            runScript(scriptName, connection);
            if (step.postStep)
                step.postStep(connection, dialog);
        } catch (StoreUpgradeAbortedException const&) {
            undoStep(connection);
            throw; // the same exception, message and detail

        } catch (StoreException const& e) {
            undoStep(connection);
            throwInitError(fileName, QStringLiteral("%1\n%2").arg(e.getMessage(), e.getDetail()));
        } catch (...) {
            // Not a store failure (a code step's own exception): leave the store as it was.
            undoStep(connection);
            throw;
        }

        // The version is checked before COMMIT: a script that did not write it is rolled back, so
        // that the next opening does not run it again on top of its committed changes.
        try {
            newVersion = getVersionNumber(connection);
        } catch (...) {
            undoStep(connection);
            throw;
        }
        if (newVersion != version + 1) {
            undoStep(connection);
            throwInitError(fileName,
                QStringLiteral("Script %1 was unable to update from version %2 to version %3")
                    .arg(scriptName, QString::number(version), QString::number(version + 1)));
        }

        try {
            if (!connection.commit())
                throw StoreException(
                    QStringLiteral("Could not commit transaction on database."), connection.lastError().text());
            if (step.foreignKeysOff) {
                QSqlQuery const pragma = connection.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
                if (pragma.lastError().type() != QSqlError::NoError)
                    throw StoreException(
                        QStringLiteral("Could not turn foreign keys on on database."), pragma.lastError().text());
            }
        } catch (StoreException const& e) {
            undoStep(connection);
            throwInitError(fileName, QStringLiteral("%1\n%2").arg(e.getMessage(), e.getDetail()));
        }
        version = newVersion;
    }
    if (version != targetVersion) {
        throwInitError(fileName,
            QStringLiteral("Could not update store to version %1. Current store version is %2.")
                .arg(QString::number(targetVersion), QString::number(version)));
    }
    return startedBelowTarget;
}

} // namespace UpgradeFunctions
