#include "cloud/client/QuorvaneIds.h"

#include <QUuid>

namespace Quorvane {

QString generateObjectId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool isValidObjectId(QString const& id)
{
    QUuid const uuid(id);
    return !uuid.isNull();
}

QString formatDateTime(QDateTime const& time, long long const& nanoseconds)
{
    QDateTime const when
        = time.isValid() ? time : QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    long long const fraction = static_cast<long long>(when.time().msec()) * 1000000LL + nanoseconds;
    QString digits = QStringLiteral("%1").arg(fraction, 9, 10, QLatin1Char('0'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    int const offset = when.offsetFromUtc();
    int const minutes = qAbs(offset) / 60;
    return QStringLiteral("%1.%2%3%4:%5")
        .arg(when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), digits,
            offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace Quorvane
