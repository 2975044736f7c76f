; Version 19 to 20.
UPDATE channels SET displayName = 'Battery Voltage', shortDisplayName = 'Voltage' WHERE displayName = 'Voltage' AND shortDisplayName = 'Volt' AND type = 9;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 20);
