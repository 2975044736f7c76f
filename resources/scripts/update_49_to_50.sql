; Version 49 to 50.
ALTER TABLE channels ADD COLUMN smoothing REAL NOT NULL DEFAULT 0;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 50);
