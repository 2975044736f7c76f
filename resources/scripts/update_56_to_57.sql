; Version 56 to 57.
; The code step before this script rebuilt the stamped tables unless their time stamps were integers already.
DELETE FROM settings WHERE key = 'int-timestamp';
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 57);
