; Version 17 to 18.
ALTER TABLE runs ADD COLUMN preferGPSDistance INTEGER NOT NULL DEFAULT 1;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 18);
