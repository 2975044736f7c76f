; Version 38 to 39.
CREATE TABLE IF NOT EXISTS runVideos (runId INTEGER NOT NULL REFERENCES runs (id) ON DELETE CASCADE, path TEXT NOT NULL, angle TEXT NOT NULL, duration INTEGER NOT NULL, offset INTEGER NOT NULL DEFAULT 0, UNIQUE (runId, angle, duration, offset) ON CONFLICT IGNORE);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 39);
