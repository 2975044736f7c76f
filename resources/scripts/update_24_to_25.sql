; Version 24 to 25.
; Channel data moves from laps to runs: the per-lap table stays as lapData until the next step has
; merged its series.
CREATE INDEX IF NOT EXISTS laps_runId ON laps (runId);
DROP TRIGGER IF EXISTS laps_removed;
DROP TRIGGER IF EXISTS runs_removed;
DROP INDEX IF EXISTS data_lapId;
ALTER TABLE data RENAME TO lapData;
CREATE INDEX IF NOT EXISTS lapData_lapId ON lapData (lapId);
CREATE TABLE data (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, removed INTEGER NOT NULL DEFAULT 0, runId INTEGER NOT NULL REFERENCES runs (id), channelId INTEGER NOT NULL REFERENCES channels (id), isComputed INTEGER NOT NULL DEFAULT 0, data BLOB);
CREATE INDEX IF NOT EXISTS data_runId ON data (runId);
DROP TRIGGER IF EXISTS runs_removed;
CREATE TRIGGER runs_removed AFTER UPDATE OF removed ON runs WHEN NEW.removed != 0
BEGIN
    UPDATE laps SET removed = 1 WHERE runId = OLD.id\;
    UPDATE data SET removed = 1 WHERE runId = OLD.id\;
END;
; The rename may have pointed this trigger at lapData: it marks the new table.
DROP TRIGGER IF EXISTS channels_removed;
CREATE TRIGGER channels_removed AFTER UPDATE OF removed ON channels WHEN NEW.removed != 0
BEGIN
    UPDATE data SET removed = 1 WHERE channelId = OLD.id\;
END;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 25);
