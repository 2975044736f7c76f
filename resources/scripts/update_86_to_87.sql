; Version 86 to 87.
ALTER TABLE trackLayouts ADD COLUMN thirdPartyId TEXT;
UPDATE trackLayouts SET updatedOn = 0 WHERE removed = 0 AND official = 1;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 87);
