; Rebuilds the time-stamped tables with integer createdOn and updatedOn. Run by the code step of
; version 56 for stores whose time stamps were created as text; it writes no version.
UPDATE drivers SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE createdOn IS NULL;
UPDATE drivers SET updatedOn = createdOn WHERE updatedOn IS NULL;
DROP TABLE IF EXISTS drivers2;
CREATE TABLE drivers2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    name TEXT UNIQUE,
    icon TEXT,
    normalizedName TEXT UNIQUE,
    createdOn INT,
    updatedOn INT
);
INSERT INTO drivers2 (id, removed, name, icon, normalizedName, createdOn, updatedOn) SELECT id, removed, name, icon, normalizedName, createdOn, updatedOn FROM drivers;
DROP TABLE drivers;
ALTER TABLE drivers2 RENAME TO drivers;
UPDATE tracks SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE createdOn IS NULL;
UPDATE tracks SET updatedOn = createdOn WHERE updatedOn IS NULL;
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
    createdOn INT,
    updatedOn INT,
    official INTEGER DEFAULT 0,
    UNIQUE (name, official),
    UNIQUE (normalizedName, official)
);
INSERT INTO tracks2 (id, removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitReceiver, startFinishReceiver, irDelayTime, loopDelayTime, distanceSplitPoints, createdOn, updatedOn, official) SELECT id, removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitReceiver, startFinishReceiver, irDelayTime, loopDelayTime, distanceSplitPoints, createdOn, updatedOn, official FROM tracks;
DROP TABLE tracks;
ALTER TABLE tracks2 RENAME TO tracks;
UPDATE vehicles SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE createdOn IS NULL;
UPDATE vehicles SET updatedOn = createdOn WHERE updatedOn IS NULL;
DROP TABLE IF EXISTS vehicles2;
CREATE TABLE vehicles2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    name TEXT UNIQUE,
    currentSetup BLOB,
    normalizedName TEXT UNIQUE,
    createdOn INT,
    updatedOn INT
);
INSERT INTO vehicles2 (id, removed, name, currentSetup, normalizedName, createdOn, updatedOn) SELECT id, removed, name, currentSetup, normalizedName, createdOn, updatedOn FROM vehicles;
DROP TABLE vehicles;
ALTER TABLE vehicles2 RENAME TO vehicles;
UPDATE runs SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE createdOn IS NULL;
UPDATE runs SET updatedOn = createdOn WHERE updatedOn IS NULL;
DROP TABLE IF EXISTS runs2;
CREATE TABLE runs2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    driverId INTEGER REFERENCES drivers (id),
    vehicleId INTEGER REFERENCES vehicles (id),
    setup BLOB,
    setupName TEXT,
    trackId INTEGER REFERENCES tracks (id),
    startTime INTEGER,
    name TEXT,
    preferGPSDistance INTEGER NOT NULL DEFAULT 1,
    splitSource BLOB,
    notes TEXT DEFAULT NULL,
    sourceFileChecksum TEXT DEFAULT NULL,
    parserType INTEGER NOT NULL DEFAULT 0,
    createdOn INT,
    updatedOn INT
);
INSERT INTO runs2 (id, removed, driverId, vehicleId, setup, setupName, trackId, startTime, name, preferGPSDistance, splitSource, notes, sourceFileChecksum, parserType, createdOn, updatedOn) SELECT id, removed, driverId, vehicleId, setup, setupName, trackId, startTime, name, preferGPSDistance, splitSource, notes, sourceFileChecksum, parserType, createdOn, updatedOn FROM runs;
DROP TABLE runs;
ALTER TABLE runs2 RENAME TO runs;
UPDATE laps SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE createdOn IS NULL;
UPDATE laps SET updatedOn = createdOn WHERE updatedOn IS NULL;
DROP TABLE IF EXISTS laps2;
CREATE TABLE laps2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    runId INTEGER NOT NULL REFERENCES runs (id),
    isFullLap INTEGER NOT NULL DEFAULT 1,
    startTime TEXT,
    lapTime INTEGER,
    splitTimes BLOB,
    isHidden INTEGER NOT NULL DEFAULT 0,
    lapType INTEGER,
    createdOn INT,
    updatedOn INT
);
INSERT INTO laps2 (id, removed, runId, isFullLap, startTime, lapTime, splitTimes, isHidden, lapType, createdOn, updatedOn) SELECT id, removed, runId, isFullLap, startTime, lapTime, splitTimes, isHidden, lapType, createdOn, updatedOn FROM laps;
DROP TABLE laps;
ALTER TABLE laps2 RENAME TO laps;
UPDATE channels SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE createdOn IS NULL;
UPDATE channels SET updatedOn = createdOn WHERE updatedOn IS NULL;
DROP TABLE IF EXISTS channels2;
CREATE TABLE channels2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    displayName TEXT,
    unit INTEGER,
    displayUnit INTEGER,
    color INTEGER,
    type INTEGER NOT NULL DEFAULT 0,
    interpolationMethod TEXT,
    formatter TEXT,
    shortDisplayName TEXT,
    dramoChannelId INTEGER DEFAULT NULL,
    harvelChannelId INTEGER DEFAULT NULL,
    bjrChannelId INTEGER DEFAULT NULL,
    aimCSVChannelId INTEGER DEFAULT NULL,
    racepakChannelId INTEGER DEFAULT NULL,
    torvixChannelId INTEGER DEFAULT NULL,
    peChannelId INTEGER DEFAULT NULL,
    smoothing REAL NOT NULL DEFAULT 0,
    boschCSVChannelId INTEGER DEFAULT NULL,
    createdOn INT,
    updatedOn INT
);
INSERT INTO channels2 (id, removed, displayName, unit, displayUnit, color, type, interpolationMethod, formatter, shortDisplayName, dramoChannelId, harvelChannelId, bjrChannelId, aimCSVChannelId, racepakChannelId, torvixChannelId, peChannelId, smoothing, boschCSVChannelId, createdOn, updatedOn) SELECT id, removed, displayName, unit, displayUnit, color, type, interpolationMethod, formatter, shortDisplayName, dramoChannelId, harvelChannelId, bjrChannelId, aimCSVChannelId, racepakChannelId, torvixChannelId, peChannelId, smoothing, boschCSVChannelId, createdOn, updatedOn FROM channels;
DROP TABLE channels;
ALTER TABLE channels2 RENAME TO channels;
UPDATE data SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE createdOn IS NULL;
UPDATE data SET updatedOn = createdOn WHERE updatedOn IS NULL;
DROP TABLE IF EXISTS data2;
CREATE TABLE data2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    runId INTEGER NOT NULL REFERENCES runs (id),
    channelId INTEGER NOT NULL REFERENCES channels (id),
    isComputed INTEGER NOT NULL DEFAULT 0,
    data BLOB,
    createdOn INT,
    updatedOn INT
);
INSERT INTO data2 (id, removed, runId, channelId, isComputed, data, createdOn, updatedOn) SELECT id, removed, runId, channelId, isComputed, data, createdOn, updatedOn FROM data;
DROP TABLE data;
ALTER TABLE data2 RENAME TO data;
; The indexes and triggers of version 56.
DROP TRIGGER IF EXISTS tracks_removed;
CREATE TRIGGER tracks_removed AFTER UPDATE OF removed ON tracks WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET trackId = NULL WHERE trackId = OLD.id\;
END;
DROP TRIGGER IF EXISTS drivers_removed;
CREATE TRIGGER drivers_removed AFTER UPDATE OF removed ON drivers WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET driverId = NULL WHERE driverId = OLD.id\;
END;
DROP TRIGGER IF EXISTS vehicles_removed;
CREATE TRIGGER vehicles_removed AFTER UPDATE OF removed ON vehicles WHEN NEW.removed != 0
BEGIN
    UPDATE runs SET vehicleId = NULL WHERE vehicleId = OLD.id\;
END;
DROP TRIGGER IF EXISTS runs_removed;
CREATE TRIGGER runs_removed AFTER UPDATE OF removed ON runs WHEN NEW.removed != 0
BEGIN
    UPDATE laps SET removed = 1 WHERE runId = OLD.id\;
    UPDATE data SET removed = 1 WHERE runId = OLD.id\;
END;
DROP TRIGGER IF EXISTS channels_removed;
CREATE TRIGGER channels_removed AFTER UPDATE OF removed ON channels WHEN NEW.removed != 0
BEGIN
    UPDATE data SET removed = 1 WHERE channelId = OLD.id\;
END;
CREATE INDEX IF NOT EXISTS runs_removed ON runs (removed);
CREATE INDEX IF NOT EXISTS laps_removed ON laps (removed);
CREATE INDEX IF NOT EXISTS tracks_removed ON tracks (removed);
CREATE INDEX IF NOT EXISTS drivers_removed ON drivers (removed);
CREATE INDEX IF NOT EXISTS vehicles_removed ON vehicles (removed);
CREATE INDEX IF NOT EXISTS data_removed ON data (removed);
CREATE INDEX IF NOT EXISTS channels_removed ON channels (removed);
DROP TRIGGER IF EXISTS driverUpdatedOnTrigger;
CREATE TRIGGER driverUpdatedOnTrigger AFTER UPDATE OF removed, name, icon, normalizedName ON drivers
BEGIN
    UPDATE drivers SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS trackUpdatedOnTrigger;
CREATE TRIGGER trackUpdatedOnTrigger AFTER UPDATE OF removed, name, shape, splitPoints, normalizedName, type, magnetCount, magnetDelay, splitReceiver, startFinishReceiver, irDelayTime, loopDelayTime, distanceSplitPoints, official ON tracks
BEGIN
    UPDATE tracks SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS vehicleUpdatedOnTrigger;
CREATE TRIGGER vehicleUpdatedOnTrigger AFTER UPDATE OF removed, name, currentSetup, normalizedName ON vehicles
BEGIN
    UPDATE vehicles SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS runUpdatedOnTrigger;
CREATE TRIGGER runUpdatedOnTrigger AFTER UPDATE OF removed, driverId, vehicleId, setup, setupName, trackId, startTime, name, preferGPSDistance, splitSource, notes, sourceFileChecksum, parserType ON runs
BEGIN
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS lapUpdatedOnTrigger;
CREATE TRIGGER lapUpdatedOnTrigger AFTER UPDATE OF removed, runId, isFullLap, startTime, lapTime, splitTimes, isHidden, lapType ON laps
BEGIN
    UPDATE laps SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS channelUpdatedOnTrigger;
CREATE TRIGGER channelUpdatedOnTrigger AFTER UPDATE OF removed, displayName, unit, displayUnit, color, type, interpolationMethod, formatter, shortDisplayName, dramoChannelId, harvelChannelId, bjrChannelId, aimCSVChannelId, racepakChannelId, torvixChannelId, peChannelId, smoothing, boschCSVChannelId ON channels
BEGIN
    UPDATE channels SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS dataUpdatedOnTrigger;
CREATE TRIGGER dataUpdatedOnTrigger AFTER UPDATE OF removed, runId, channelId, isComputed, data ON data
BEGIN
    UPDATE data SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS driver_added;
CREATE TRIGGER driver_added AFTER INSERT ON drivers
BEGIN
    UPDATE drivers SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS track_added;
CREATE TRIGGER track_added AFTER INSERT ON tracks
BEGIN
    UPDATE tracks SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS vehicle_added;
CREATE TRIGGER vehicle_added AFTER INSERT ON vehicles
BEGIN
    UPDATE vehicles SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS run_added;
CREATE TRIGGER run_added AFTER INSERT ON runs
BEGIN
    UPDATE runs SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS lap_added;
CREATE TRIGGER lap_added AFTER INSERT ON laps
BEGIN
    UPDATE laps SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS channel_added;
CREATE TRIGGER channel_added AFTER INSERT ON channels
BEGIN
    UPDATE channels SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
DROP TRIGGER IF EXISTS data_added;
CREATE TRIGGER data_added AFTER INSERT ON data
BEGIN
    UPDATE data SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
CREATE UNIQUE INDEX IF NOT EXISTS dramoChannelId_index ON channels (dramoChannelId);
CREATE UNIQUE INDEX IF NOT EXISTS harvelChannelId_index ON channels (harvelChannelId);
CREATE UNIQUE INDEX IF NOT EXISTS bjrChannelId_index ON channels (bjrChannelId);
CREATE UNIQUE INDEX IF NOT EXISTS aimCSVChannelId_index ON channels (aimCSVChannelId);
CREATE UNIQUE INDEX IF NOT EXISTS racepakChannelId_index ON channels (racepakChannelId);
CREATE UNIQUE INDEX IF NOT EXISTS torvixChannelId_index ON channels (torvixChannelId);
CREATE UNIQUE INDEX IF NOT EXISTS peChannelId_index ON channels (peChannelId);
CREATE UNIQUE INDEX IF NOT EXISTS boschCsvChannelId_index ON channels (boschCSVChannelId);
CREATE INDEX IF NOT EXISTS laps_runId ON laps (runId);
CREATE INDEX IF NOT EXISTS data_runId ON data (runId);
CREATE INDEX IF NOT EXISTS data_channelId ON data (channelId);
CREATE INDEX IF NOT EXISTS channels_displayname ON channels (displayName);
CREATE INDEX IF NOT EXISTS drivers_name ON drivers (name);
