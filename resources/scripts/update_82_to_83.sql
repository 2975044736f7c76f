; Version 82 to 83.
; Nothing changes in the schema at this version.
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 83);
