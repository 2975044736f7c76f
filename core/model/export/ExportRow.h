#pragma once
// One row of delimited text at a time: the cells are gathered in a buffer and handed to the
// stream in one piece when the row ends (or when a cell has to go through the stream itself).
//
// Numbers come out exactly as the stream or QString::number would write them. The common
// cases are formatted here directly: a stream set up for the exports (fixed notation, the C
// locale, no number flags, no field width) and real numbers below 1e15 that are not exactly
// halfway between two outputs (Qt rounds those away from zero). Everything else (NaN,
// infinities, other stream settings, halfway values) is written by Qt itself, in place.

#include <QtGlobal>

#include <vector>

class QString;
class QTextStream;

class ExportRow
{
public:
    explicit ExportRow(QTextStream& stream);
    ~ExportRow();

    ExportRow(ExportRow const&) = delete;
    ExportRow& operator=(ExportRow const&) = delete;

    // Text as it is.
    void text(QString const& text);
    void text(char const* text);
    // A decimal integer, as QString::number(value).
    void integer(qint64 value);
    // A real number as `stream << value` writes it.
    void real(double value);
    // A real number as QString::number(value, 'f', decimals).
    void fixed(double value, int decimals);
    // The end of a line: hands what was gathered to the stream once it is a few pages long.
    void lineDone();
    // Hands what was gathered to the stream (done by the destructor too).
    void flush();

    // value with `decimals` decimals as QString::number(value, 'f', decimals) writes it,
    // appended to `out`; false (nothing appended) when Qt must write it itself.
    static bool appendFixed(std::vector<char>& out, double value, int decimals);

private:
    QTextStream& m_stream;
    std::vector<char> m_buffer;
    // The stream writes real numbers as QString::number(value, 'f', m_decimals) would.
    bool m_fixedStream;
    int m_decimals;
};
