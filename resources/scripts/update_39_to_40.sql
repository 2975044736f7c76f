; Version 39 to 40.
UPDATE channels SET displayName = REPLACE(displayName, 'Gyrometer', 'Gyroscope') WHERE INSTR(displayName, 'Gyrometer') > 0;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 40);
