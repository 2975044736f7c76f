; Version 37 to 38.
; The code step after this script assigns the Racepak channel ids afresh.
UPDATE channels SET racepakChannelId = NULL;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 38);
