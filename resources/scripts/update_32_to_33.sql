; Version 32 to 33.
; Tire temperature channels get their Dramo channel ids.
UPDATE channels SET dramoChannelId = NULL WHERE dramoChannelId = 53;
UPDATE channels SET dramoChannelId = 53 WHERE id = (SELECT id FROM channels WHERE type = 38 ORDER BY id LIMIT 1);
UPDATE channels SET dramoChannelId = NULL WHERE dramoChannelId = 54;
UPDATE channels SET dramoChannelId = 54 WHERE id = (SELECT id FROM channels WHERE type = 39 ORDER BY id LIMIT 1);
UPDATE channels SET dramoChannelId = NULL WHERE dramoChannelId = 55;
UPDATE channels SET dramoChannelId = 55 WHERE id = (SELECT id FROM channels WHERE type = 40 ORDER BY id LIMIT 1);
UPDATE channels SET dramoChannelId = NULL WHERE dramoChannelId = 56;
UPDATE channels SET dramoChannelId = 56 WHERE id = (SELECT id FROM channels WHERE type = 41 ORDER BY id LIMIT 1);
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 33);
