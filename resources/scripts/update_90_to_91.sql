; Version 90 to 91.
ALTER TABLE trackLayouts ADD COLUMN startingPointAngle REAL;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 91);
