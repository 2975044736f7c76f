; Version 13 to 14.
; Nothing changes in the schema at this version.
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 14);
