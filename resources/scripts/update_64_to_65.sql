; Version 64 to 65.
; Names of tracks, drivers and vehicles no longer need to be unique.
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
    official INTEGER DEFAULT 0
);
INSERT INTO tracks2 (id, removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitReceiver, startFinishReceiver, irDelayTime, loopDelayTime, distanceSplitPoints, createdOn, updatedOn, official) SELECT id, removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitReceiver, startFinishReceiver, irDelayTime, loopDelayTime, distanceSplitPoints, createdOn, updatedOn, official FROM tracks;
DROP TABLE tracks;
ALTER TABLE tracks2 RENAME TO tracks;
DROP TRIGGER IF EXISTS tracks_removed;
CREATE TRIGGER tracks_removed AFTER UPDATE OF removed ON tracks WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET trackId = NULL WHERE trackId = OLD.id\;
END;
CREATE INDEX IF NOT EXISTS tracks_removed ON tracks (removed);
DROP TRIGGER IF EXISTS tracks_stampUpdated;
CREATE TRIGGER tracks_stampUpdated AFTER UPDATE ON tracks WHEN NEW.createdOn IS OLD.createdOn AND NEW.updatedOn IS OLD.updatedOn
BEGIN
    UPDATE tracks SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS tracks_stampInserted;
CREATE TRIGGER tracks_stampInserted AFTER INSERT ON tracks
BEGIN
    UPDATE tracks SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TABLE IF EXISTS drivers2;
CREATE TABLE drivers2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    name TEXT,
    icon TEXT,
    normalizedName TEXT,
    createdOn INT,
    updatedOn INT
);
INSERT INTO drivers2 (id, removed, name, icon, normalizedName, createdOn, updatedOn) SELECT id, removed, name, icon, normalizedName, createdOn, updatedOn FROM drivers;
DROP TABLE drivers;
ALTER TABLE drivers2 RENAME TO drivers;
DROP TRIGGER IF EXISTS drivers_removed;
CREATE TRIGGER drivers_removed AFTER UPDATE OF removed ON drivers WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET driverId = NULL WHERE driverId = OLD.id\;
END;
CREATE INDEX IF NOT EXISTS drivers_name ON drivers (name);
CREATE INDEX IF NOT EXISTS drivers_removed ON drivers (removed);
DROP TRIGGER IF EXISTS drivers_stampUpdated;
CREATE TRIGGER drivers_stampUpdated AFTER UPDATE ON drivers WHEN NEW.createdOn IS OLD.createdOn AND NEW.updatedOn IS OLD.updatedOn
BEGIN
    UPDATE drivers SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS drivers_stampInserted;
CREATE TRIGGER drivers_stampInserted AFTER INSERT ON drivers
BEGIN
    UPDATE drivers SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TABLE IF EXISTS vehicles2;
CREATE TABLE vehicles2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    name TEXT,
    currentSetup BLOB,
    normalizedName TEXT,
    createdOn INT,
    updatedOn INT
);
INSERT INTO vehicles2 (id, removed, name, currentSetup, normalizedName, createdOn, updatedOn) SELECT id, removed, name, currentSetup, normalizedName, createdOn, updatedOn FROM vehicles;
DROP TABLE vehicles;
ALTER TABLE vehicles2 RENAME TO vehicles;
DROP TRIGGER IF EXISTS vehicles_removed;
CREATE TRIGGER vehicles_removed AFTER UPDATE OF removed ON vehicles WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET vehicleId = NULL WHERE vehicleId = OLD.id\;
END;
CREATE INDEX IF NOT EXISTS vehicles_removed ON vehicles (removed);
DROP TRIGGER IF EXISTS vehicles_stampUpdated;
CREATE TRIGGER vehicles_stampUpdated AFTER UPDATE ON vehicles WHEN NEW.createdOn IS OLD.createdOn AND NEW.updatedOn IS OLD.updatedOn
BEGIN
    UPDATE vehicles SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS vehicles_stampInserted;
CREATE TRIGGER vehicles_stampInserted AFTER INSERT ON vehicles
BEGIN
    UPDATE vehicles SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 65);
