; Version 75 to 76.
ALTER TABLE trackLayouts ADD COLUMN displayRotation REAL NOT NULL DEFAULT 0;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 76);
