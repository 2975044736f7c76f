#pragma once
// The data row of one series that the cloud service sent, written with plain statements on any
// connection to a user's store, so that a worker thread can write it on a connection of its own
// (StoreWriteGate.h). The caller holds a transaction: the row, its bookkeeping properties, its
// stamps and its series become visible together, or not at all.
//
// The row ends as SqliteRun::newData, SqliteData::setPropertiesAndMetadata and
// SqliteData::setStoredEncoding leave it, with its dirty flag clean (the service has this
// version). The run's row is not touched: a download is no local edit of the session.

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace DownloadedSeriesRow {

struct Series
{
    QString dataCloudId;
    QString runCloudId;
    QString rowVersion;
    QString ownerId;
    bool removed = false;
    QDateTime createdOn;
    QDateTime updatedOn;
    // The channel of a new row; a negative id when the store has no channel of the file's type.
    int channelId = -1;
    // The series as its row stores it (SqliteData::setStoredEncoding): the header, then `count`
    // samples.
    QByteArray encoded;
    int count = 0;
};

enum class Outcome {
    Added, // a new data row
    Replaced, // the series of the existing row with the file's id
    NoRun, // no run has the file's session id
    NoChannel, // a new row would need a channel the store does not have
    OtherRun, // the row with the file's id belongs to another run: left alone
    ChangedHere, // the row with the file's id changed here since the cycle began: left alone
};

struct Result
{
    Outcome outcome = Outcome::NoRun;
    int runId = -1;
    int dataId = -1;
    // The dirty flag that kept a changed row (ChangedHere).
    int dirtyFlag = -1;
};

// Whether a downloaded series may replace the row that holds the file's id: only a row of the
// file's session (`ownRun`) that has not changed here since the service's copy was taken (its
// dirty flag processing or clean); a series of another session is never touched, and one changed
// here keeps the change (it goes up with a later cycle). Replaced when it may, else OtherRun or
// ChangedHere. The one rule of every path that stores downloaded channel data.
Outcome replacing(bool ownRun, int dirtyFlag);

// Looks the run and the row up and writes, all inside the caller's transaction on `connection`,
// so that the checks see what the file holds at the write. Throws StoreException.
Result write(QSqlDatabase const& connection, Series const& series);

} // namespace DownloadedSeriesRow
