#pragma once
// Shared helpers of the channel-table tests that check display names: how a row's names are made,
// and a translator that shows which translation context, source text and disambiguation a name was
// looked up with.

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include <cmath>

namespace pellwick::test {

enum NameKind {
    TYPE_NAMES, // the long and short names of the row's channel type
    TEMPERATURE_NAMES, // the type's names followed by a number
    OWN_NAMES, // names of the row's own
    EMPTY_NAMES,
};

struct ExpectedNames
{
    NameKind kind;
    int number;
    char const* longName;
    char const* shortName;
    char const* disambiguation;
};

// While alive, every translated text comes out as "context|source|disambiguation".
class RecordingTranslator : public QTranslator
{
public:
    RecordingTranslator() { QCoreApplication::installTranslator(this); }
    ~RecordingTranslator() override { QCoreApplication::removeTranslator(this); }

    QString translate(char const* context, char const* sourceText, char const* disambiguation, int /*n*/) const override
    {
        return marked(context, sourceText, disambiguation);
    }
    bool isEmpty() const override { return false; }

    static QString marked(char const* context, char const* sourceText, char const* disambiguation)
    {
        return QString::fromUtf8(context) + QLatin1Char('|') + QString::fromUtf8(sourceText) + QLatin1Char('|')
            + QString::fromUtf8(disambiguation ? disambiguation : "");
    }
};

// Two factors are the same when both are NaN or they are equal.
inline bool sameFactor(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace pellwick::test
