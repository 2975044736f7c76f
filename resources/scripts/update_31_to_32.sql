; Version 31 to 32.
; The old track rows are kept in oldTracks; tracks get separate start/finish and split receivers.
DROP TRIGGER IF EXISTS tracks_removed;
CREATE TABLE IF NOT EXISTS oldTracks (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    name TEXT UNIQUE,
    shape BLOB,
    splitPoints BLOB,
    normalizedName TEXT UNIQUE,
    type INTEGER NOT NULL DEFAULT 0,
    magnetCount INTEGER NOT NULL DEFAULT -1,
    magnetDelay INTEGER NOT NULL DEFAULT -1,
    splitType INTEGER NOT NULL DEFAULT 0,
    receiverType INTEGER NOT NULL DEFAULT 0,
    irDelayTime INTEGER NOT NULL DEFAULT -1,
    loopDelayTime INTEGER NOT NULL DEFAULT -1,
    distanceSplitPoints BLOB
);
INSERT INTO oldTracks (id, removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitType, receiverType, irDelayTime, loopDelayTime, distanceSplitPoints) SELECT id, removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitType, receiverType, irDelayTime, loopDelayTime, distanceSplitPoints FROM tracks;
DROP TABLE tracks;
CREATE TABLE tracks (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    name TEXT UNIQUE,
    shape BLOB,
    splitPoints BLOB,
    normalizedName TEXT UNIQUE,
    type INTEGER NOT NULL DEFAULT 0,
    magnetCount INTEGER NOT NULL DEFAULT -1,
    magnetDelay INTEGER NOT NULL DEFAULT -1,
    splitReceiver INTEGER NOT NULL DEFAULT 0,
    startFinishReceiver INTEGER NOT NULL DEFAULT 0,
    irDelayTime INTEGER NOT NULL DEFAULT -1,
    loopDelayTime INTEGER NOT NULL DEFAULT -1,
    distanceSplitPoints BLOB
);
INSERT INTO tracks (id, removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitReceiver, startFinishReceiver, irDelayTime, loopDelayTime, distanceSplitPoints) SELECT id, removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, receiverType, receiverType, irDelayTime, loopDelayTime, distanceSplitPoints FROM oldTracks;
DROP TRIGGER IF EXISTS tracks_removed;
CREATE TRIGGER tracks_removed AFTER UPDATE OF removed ON tracks WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET trackId = NULL WHERE trackId = OLD.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 32);
