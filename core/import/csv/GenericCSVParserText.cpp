// GenericCSVParser's reading of lines and cells, shared by every text export: the line reader,
// the numbers, dates and times of cells, and the split of a decoded line into its cells.

#include "import/csv/GenericCSVParser.h"
#include "import/csv/CSVCells.h"

#include "import/framework/ImportTexts.h"
#include "model/foundation/Exception.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QLocale>
#include <QTextCodec>

#include <charconv>
#include <cstring>

namespace {

// Bytes read from the file at a time: a block that stays in the processor's cache, and little
// fresh memory for each of the threads that read a large file's rows.
constexpr int READ_BLOCK = 1 << 18;
constexpr int MIN_READ_BLOCK = 1 << 12;

} // namespace

// Numbers ----------------------------------------------------------------------------------------

bool GenericCSVParser::parseNumber(char const* begin, char const* end, double& value)
{
    CSVCell const cell = CSVCells::trimmed({begin, end});
    if (cell.isEmpty())
        return false;
    char const* first = cell.begin;
    if (CSVCells::readPlainDecimal(first, cell.end, value))
        return true;

    if (*first == '+') {
        ++first;
        if (first == cell.end || *first == '-' || *first == '+')
            return false;
    }
    auto const result = std::from_chars(first, cell.end, value);
    return result.ec == std::errc() && result.ptr == cell.end;
}

// The line reader ---------------------------------------------------------------------------------

GenericCSVParser::LineReader::LineReader(QIODevice* device, QTextCodec* codec)
    : m_device(device)
    , m_codec(codec)
{
    m_bufferStart = device->pos();
}

bool GenericCSVParser::LineReader::fill()
{
    if (m_atEnd)
        return false;
    // Keep the unread tail, then append one block.
    if (m_offset > 0) {
        m_bufferStart += m_offset;
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    int const kept = m_buffer.size();
    // A small file gets a block of its own size rather than a whole megabyte.
    int const block = m_device->isSequential() ? READ_BLOCK
                                               : int(qBound<qint64>(MIN_READ_BLOCK, m_device->bytesAvailable(), READ_BLOCK));
    m_buffer.resize(kept + block);
    qint64 const count = m_device->read(m_buffer.data() + kept, block);
    if (count <= 0) {
        m_buffer.resize(kept);
        m_atEnd = true;
        if (count < 0)
            throw DataException(tr("I'm sorry. I could not open that file."));
        return false;
    }
    m_buffer.resize(kept + int(count));
    return true;
}

bool GenericCSVParser::LineReader::readLine(QByteArray& line)
{
    char const* data;
    int length;
    if (!readLine(data, length))
        return false;
    line = QByteArray(data, length);
    return true;
}

bool GenericCSVParser::LineReader::readLine(char const*& line, int& lineLength)
{
    int searchFrom = m_offset;
    for (;;) {
        char const* data = m_buffer.constData();
        void const* newline = std::memchr(data + searchFrom, '\n', size_t(m_buffer.size() - searchFrom));
        if (newline) {
            int const end = int(static_cast<char const*>(newline) - data);
            if (end - m_offset > MAX_LINE_LENGTH)
                break;
            int length = end - m_offset;
            if (length > 0 && data[end - 1] == '\r')
                --length;
            line = data + m_offset;
            lineLength = length;
            m_offset = end + 1;
            return true;
        }
        if (m_buffer.size() - m_offset > MAX_LINE_LENGTH)
            break;
        int const scanned = m_buffer.size() - m_offset;
        if (!fill()) {
            // The last line, without an end of line.
            if (m_offset >= m_buffer.size())
                return false;
            int length = m_buffer.size() - m_offset;
            if (m_buffer.at(m_buffer.size() - 1) == '\r')
                --length;
            line = m_buffer.constData() + m_offset;
            lineLength = length;
            m_offset = m_buffer.size();
            return true;
        }
        searchFrom = m_offset + scanned;
    }
    throw DataException(tr("This file holds a line longer than %1 MB, which is more than it can hold.")
                            .arg(MAX_LINE_LENGTH / (1024 * 1024)));
}

bool GenericCSVParser::LineReader::readLine(QString& line)
{
    QByteArray bytes;
    if (!readLine(bytes))
        return false;
    line = decode(bytes);
    return true;
}

QString GenericCSVParser::LineReader::decode(QByteArray const& bytes) const
{
    // Current exports are UTF-8, older ones in the codec's encoding (ISO-8859-1). A line whose
    // bytes are valid UTF-8 is read as UTF-8 (plain ASCII reads alike either way); any other
    // line, which UTF-8 cannot have written, is read with the codec.
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    QString const text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return m_codec ? m_codec->toUnicode(bytes) : QString::fromLatin1(bytes);
}

void GenericCSVParser::LineReader::seek(qint64 position)
{
    if (!m_device->seek(position))
        throw DataException(tr("I'm sorry. I could not open that file."));
    m_buffer.clear();
    m_offset = 0;
    m_bufferStart = position;
    m_atEnd = false;
}

// Dates, times and cells -------------------------------------------------------------------------

void GenericCSVParser::throwFormattingProblem()
{
    throw DataException(tr("I'm sorry. There is a formatting problem in this file."));
}

void GenericCSVParser::throwTruncated()
{
    throw DataException(tr("This file is truncated!"));
}

double GenericCSVParser::parseDouble(QString const& text)
{
    bool ok = false;
    double const value = text.toDouble(&ok);
    if (!ok)
        throwFormattingProblem();
    return value;
}

QDate GenericCSVParser::parseDate(QString const& text)
{
    struct DateFormat
    {
        char const* format;
        bool twoDigitYear;
    };
    static DateFormat const DATE_FORMATS[] = {
        {"MM/dd/yy", true},
        {"MM/dd/yyyy", false},
        {"dd/MM/yyyy", false},
        {"yyyyMMdd", false},
        {"yyyy_MM_dd", false},
    };
    for (DateFormat const& format : DATE_FORMATS) {
        QDate date = QDate::fromString(text, QLatin1String(format.format));
        if (!date.isValid())
            continue;
        // A two-digit year is read as 1900 to 1999: "00" to "69" mean 2000 to 2069.
        if (format.twoDigitYear && date.year() < 1970)
            date = date.addYears(100);
        return date;
    }
    // The long English form, whatever the user's locale ("Saturday, April 25, 2026").
    QDate const date = QLocale::c().toDate(text.trimmed(), QStringLiteral("dddd, MMMM d, yyyy"));
    if (date.isValid())
        return date;
    throwFormattingProblem();
}

QTime GenericCSVParser::parseTime(QString const& text)
{
    static char const* const TIME_FORMATS[] = {"HH:mm:ss", "HH:mm", "h:mm AP", "hhmm", "HH_mm"};
    for (char const* format : TIME_FORMATS) {
        QTime const time = QTime::fromString(text, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    throwFormattingProblem();
}

QStringList GenericCSVParser::parseQuotedCSV(QString line)
{
    if (line.endsWith(QLatin1Char(',')))
        line.chop(1);
    if (!line.contains(QLatin1Char('"')))
        return line.split(QLatin1Char(','));

    QStringList cells;
    int const n = line.size();
    int i = 0;
    QChar const quote(QLatin1Char('"'));
    QChar const comma(QLatin1Char(','));
    for (;;) {
        QString cell;
        if (i < n && line.at(i) == quote) {
            ++i;
            while (i < n) {
                if (line.at(i) == quote) {
                    if (i + 1 < n && line.at(i + 1) == quote) {
                        // A doubled quote stays as it is written.
                        cell += QLatin1String("\"\"");
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += line.at(i++);
            }
        }
        // Bare text, or whatever follows a closing quote up to the next comma.
        int const start = i;
        while (i < n && line.at(i) != comma)
            ++i;
        cell += line.midRef(start, i - start);
        cells.append(cell);
        if (i >= n)
            break;
        ++i;
        if (i == n) {
            cells.append(QString());
            break;
        }
    }
    return cells;
}

bool GenericCSVParser::isBlankLine(QString const& line)
{
    if (line.trimmed().isEmpty())
        return true;
    for (QString const& cell : parseQuotedCSV(line)) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

QStringList GenericCSVParser::parseQuotedCSVTrimmed(QString const& line)
{
    QStringList cells = parseQuotedCSV(line);
    while (cells.size() > 1 && cells.last().trimmed().isEmpty())
        cells.removeLast();
    return cells;
}
