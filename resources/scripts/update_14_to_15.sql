; Version 14 to 15.
; The code step after this script gives every row a unique normalised name.
ALTER TABLE drivers ADD COLUMN normalizedName TEXT;
ALTER TABLE vehicles ADD COLUMN normalizedName TEXT;
ALTER TABLE tracks ADD COLUMN normalizedName TEXT;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 15);
