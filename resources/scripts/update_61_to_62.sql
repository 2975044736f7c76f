; Version 61 to 62.
; Nothing changes in the schema at this version.
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 62);
