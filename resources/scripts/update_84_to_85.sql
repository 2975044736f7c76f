; Version 84 to 85.
ALTER TABLE trackLayouts ADD COLUMN simulatorPlatform INT;
UPDATE trackLayouts SET updatedOn = 0 WHERE removed = 0 AND official = 1;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 85);
