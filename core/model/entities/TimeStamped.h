#pragma once
// An object with creation and last-update times.

#include <QDateTime>

class TimeStamped
{
public:
    virtual QDateTime getCreatedOn() const = 0;
    virtual void setCreatedOn(QDateTime const& time) = 0;
    virtual QDateTime getUpdatedOn() const = 0;
    virtual void setUpdatedOn(QDateTime const& time) = 0;
    virtual ~TimeStamped();
};
