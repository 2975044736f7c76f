; Version 70 to 71.
; Nothing changes in the schema at this version.
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 71);
