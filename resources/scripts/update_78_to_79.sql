; Version 78 to 79.
; New runs are private by default (the code step before this script made every run private).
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
    updatedOn INTEGER,
    visibility INTEGER NOT NULL DEFAULT 0
);
INSERT INTO runs2 (id, removed, driverId, vehicleId, setup, setupName, trackLayoutId, startTime, name, preferGPSDistance, splitSource, notes, sourceFileChecksum, parserType, createdOn, updatedOn, visibility) SELECT id, removed, driverId, vehicleId, setup, setupName, trackLayoutId, startTime, name, preferGPSDistance, splitSource, notes, sourceFileChecksum, parserType, createdOn, updatedOn, visibility FROM runs;
DROP TABLE runs;
ALTER TABLE runs2 RENAME TO runs;
DROP TRIGGER IF EXISTS runRemovedTrigger;
CREATE TRIGGER runRemovedTrigger AFTER UPDATE OF removed ON runs WHEN NEW.removed != 0
BEGIN
    UPDATE laps SET removed = 1 WHERE runId = OLD.id\;
    UPDATE data SET removed = 1 WHERE runId = OLD.id\;
    UPDATE shares SET removed = 1 WHERE id IN (SELECT shareId FROM runTeamShares WHERE runId = OLD.id)\;
    UPDATE shares SET removed = 1 WHERE id IN (SELECT shareId FROM runDriverShares WHERE runId = OLD.id)\;
END;
DROP TRIGGER IF EXISTS runUpdatedTrigger;
CREATE TRIGGER runUpdatedTrigger AFTER UPDATE ON runs
BEGIN
    UPDATE runProperties SET property = 0 WHERE key = 16 AND objectId = OLD.id\;
END;
CREATE INDEX IF NOT EXISTS runRemovedIndex ON runs (removed);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 79);
