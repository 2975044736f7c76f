; Version 88 to 89.
ALTER TABLE channels ADD COLUMN displayBounds BLOB;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 89);
