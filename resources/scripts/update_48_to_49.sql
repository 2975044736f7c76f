; Version 48 to 49.
; Nothing changes in the schema at this version.
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 49);
