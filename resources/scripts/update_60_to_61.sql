; Version 60 to 61.
; Videos become entities of their own.
CREATE TABLE IF NOT EXISTS videos (
    id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
    removed INTEGER NOT NULL DEFAULT 0,
    runId INTEGER NOT NULL REFERENCES runs (id),
    path TEXT,
    angle TEXT NOT NULL DEFAULT 'default',
    duration INTEGER,
    offset INTEGER NOT NULL DEFAULT 0,
    quality INTEGER NOT NULL DEFAULT 0,
    createdOn INT,
    updatedOn INT
);
INSERT INTO videos (runId, path, angle, duration, offset, quality, createdOn, updatedOn) SELECT runId, path, angle, duration, offset, 0, 0, 0 FROM runVideos;
CREATE INDEX IF NOT EXISTS videos_runId ON videos (runId);
CREATE INDEX IF NOT EXISTS videos_removed ON videos (removed);
CREATE INDEX IF NOT EXISTS videos_path ON videos (path);
DROP TRIGGER IF EXISTS video_added;
CREATE TRIGGER video_added AFTER INSERT ON videos
BEGIN
    UPDATE videos SET createdOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT), updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
    UPDATE runs SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.runId\;
END;
DROP TRIGGER IF EXISTS videoUpdatedOnTrigger;
CREATE TRIGGER videoUpdatedOnTrigger AFTER UPDATE OF removed, runId, path, angle, duration, offset, quality ON videos
BEGIN
    UPDATE videos SET updatedOn = CAST((JULIANDAY('now') - 2440587.5) * 86400000 AS INT) WHERE id = NEW.id\;
END;
CREATE TABLE IF NOT EXISTS videoProperties (objectId INTEGER NOT NULL REFERENCES videos (id) ON DELETE CASCADE, key INTEGER NOT NULL, property BLOB, PRIMARY KEY (objectId, key));
DROP TABLE IF EXISTS runVideos;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 61);
