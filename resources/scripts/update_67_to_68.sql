; Version 67 to 68.
; A track splits into the track (a place) and its track layouts; each old track becomes a layout
; with the same id under a track of that id.
CREATE TABLE IF NOT EXISTS trackLayouts (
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
    trackId INTEGER NOT NULL REFERENCES tracks (id)
);
INSERT INTO trackLayouts (id, removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitReceiver, startFinishReceiver, irDelayTime, loopDelayTime, distanceSplitPoints, createdOn, updatedOn, official, trackId) SELECT id, removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitReceiver, startFinishReceiver, irDelayTime, loopDelayTime, distanceSplitPoints, createdOn, updatedOn, official, id FROM tracks;
CREATE TABLE IF NOT EXISTS trackLayoutProperties (objectId INTEGER NOT NULL REFERENCES trackLayouts (id) ON DELETE CASCADE, key INTEGER NOT NULL, property BLOB, PRIMARY KEY (objectId, key));
DROP TABLE IF EXISTS tracks2;
CREATE TABLE tracks2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    name TEXT,
    normalizedName TEXT,
    createdOn INTEGER,
    updatedOn INTEGER,
    official INTEGER DEFAULT 0,
    country INTEGER NOT NULL DEFAULT 0,
    location BLOB
);
INSERT INTO tracks2 (id, removed, name, normalizedName, createdOn, updatedOn, official, country, location) SELECT id, removed, '', '', createdOn, updatedOn, official, country, NULL FROM tracks;
DROP TABLE tracks;
ALTER TABLE tracks2 RENAME TO tracks;
DROP TABLE IF EXISTS runs2;
CREATE TABLE runs2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    driverId INTEGER REFERENCES drivers (id),
    vehicleId INTEGER REFERENCES vehicles (id),
    setup BLOB,
    setupName TEXT,
    trackLayoutId INTEGER REFERENCES trackLayouts (id),
    startTime INTEGER,
    name TEXT,
    preferGPSDistance INTEGER NOT NULL DEFAULT 1,
    splitSource BLOB,
    notes TEXT DEFAULT NULL,
    sourceFileChecksum TEXT DEFAULT NULL,
    parserType INTEGER NOT NULL DEFAULT 0,
    createdOn INTEGER,
    updatedOn INTEGER
);
INSERT INTO runs2 (id, removed, driverId, vehicleId, setup, setupName, trackLayoutId, startTime, name, preferGPSDistance, splitSource, notes, sourceFileChecksum, parserType, createdOn, updatedOn) SELECT id, removed, driverId, vehicleId, setup, setupName, trackId, startTime, name, preferGPSDistance, splitSource, notes, sourceFileChecksum, parserType, createdOn, updatedOn FROM runs;
DROP TABLE runs;
ALTER TABLE runs2 RENAME TO runs;
DROP TRIGGER IF EXISTS trackLayoutRemovedTrigger;
CREATE TRIGGER trackLayoutRemovedTrigger AFTER UPDATE OF removed ON trackLayouts WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET trackLayoutId = NULL WHERE trackLayoutId = OLD.id\;
END;
CREATE INDEX IF NOT EXISTS trackLayoutRemovedIndex ON trackLayouts (removed);
DROP TRIGGER IF EXISTS trackLayoutUpdatedTrigger;
CREATE TRIGGER trackLayoutUpdatedTrigger AFTER UPDATE ON trackLayouts
BEGIN
    UPDATE trackLayoutProperties SET property = 0 WHERE key = 16 AND objectId = OLD.id\;
END;
DROP TRIGGER IF EXISTS trackRemovedTrigger;
CREATE TRIGGER trackRemovedTrigger AFTER UPDATE OF removed ON tracks WHEN NEW.removed != 0
BEGIN
    UPDATE trackLayouts SET removed = 1 WHERE trackId = OLD.id\;
END;
CREATE INDEX IF NOT EXISTS trackRemovedIndex ON tracks (removed);
DROP TRIGGER IF EXISTS trackUpdatedTrigger;
CREATE TRIGGER trackUpdatedTrigger AFTER UPDATE ON tracks
BEGIN
    UPDATE trackProperties SET property = 0 WHERE key = 16 AND objectId = OLD.id\;
END;
DROP TRIGGER IF EXISTS runRemovedTrigger;
CREATE TRIGGER runRemovedTrigger AFTER UPDATE OF removed ON runs WHEN NEW.removed != 0
BEGIN
    UPDATE laps SET removed = 1 WHERE runId = OLD.id\;
    UPDATE data SET removed = 1 WHERE runId = OLD.id\;
    UPDATE shares SET removed = 1 WHERE id IN (SELECT shareId FROM runTeamShares WHERE runId = OLD.id)\;
    UPDATE shares SET removed = 1 WHERE id IN (SELECT shareId FROM runDriverShares WHERE runId = OLD.id)\;
END;
CREATE INDEX IF NOT EXISTS runRemovedIndex ON runs (removed);
DROP TRIGGER IF EXISTS runUpdatedTrigger;
CREATE TRIGGER runUpdatedTrigger AFTER UPDATE ON runs
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId = OLD.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 68);
