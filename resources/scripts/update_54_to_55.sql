; Version 54 to 55.
; Official tracks may share a name with a user track.
DROP TABLE IF EXISTS tracks2;
CREATE TABLE tracks2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    name TEXT,
    shape BLOB,
    splitPoints BLOB,
    normalizedName TEXT,
    type INTEGER NOT NULL DEFAULT 0,
    magnetCount INTEGER NOT NULL DEFAULT -1,
    magnetDelay INTEGER NOT NULL DEFAULT -1,
    splitReceiver INTEGER NOT NULL DEFAULT 0,
    startFinishReceiver INTEGER NOT NULL DEFAULT 0,
    irDelayTime INTEGER NOT NULL DEFAULT -1,
    loopDelayTime INTEGER NOT NULL DEFAULT -1,
    distanceSplitPoints BLOB,
    createdOn INTEGER,
    updatedOn INTEGER,
    official INTEGER DEFAULT 0,
    UNIQUE (name, official),
    UNIQUE (normalizedName, official)
);
INSERT INTO tracks2 (id, removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitReceiver, startFinishReceiver, irDelayTime, loopDelayTime, distanceSplitPoints, createdOn, updatedOn, official) SELECT id, removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitReceiver, startFinishReceiver, irDelayTime, loopDelayTime, distanceSplitPoints, createdOn, updatedOn, 0 FROM tracks;
DROP TABLE tracks;
ALTER TABLE tracks2 RENAME TO tracks;
DROP TRIGGER IF EXISTS tracks_removed;
CREATE TRIGGER tracks_removed AFTER UPDATE OF removed ON tracks WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET trackId = NULL WHERE trackId = OLD.id\;
END;
CREATE INDEX IF NOT EXISTS tracks_removed ON tracks (removed);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 55);
