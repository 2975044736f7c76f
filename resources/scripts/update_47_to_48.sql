; Version 47 to 48.
; Three Torvix channel ids move to the first channel of their type.
UPDATE channels SET torvixChannelId = NULL WHERE torvixChannelId = 9306122;
UPDATE channels SET torvixChannelId = 9306122 WHERE id = (SELECT id FROM channels WHERE type = 70 ORDER BY id LIMIT 1);
UPDATE channels SET torvixChannelId = NULL WHERE torvixChannelId = 10551308;
UPDATE channels SET torvixChannelId = 10551308 WHERE id = (SELECT id FROM channels WHERE type = 25 ORDER BY id LIMIT 1);
UPDATE channels SET torvixChannelId = NULL WHERE torvixChannelId = 10551311;
UPDATE channels SET torvixChannelId = 10551311 WHERE id = (SELECT id FROM channels WHERE type = 12 ORDER BY id LIMIT 1);
UPDATE channels SET displayName = 'Temperature 1', shortDisplayName = 'Temp 1' WHERE torvixChannelId = 3801091;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 48);
