; Version 25 to 26.
; The code step before this script merged every lap series into one series per run and channel.
DROP TABLE IF EXISTS lapData;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 26);
