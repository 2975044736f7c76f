; Version 9 to 10.
UPDATE channels SET formatter = 'temp(1)' WHERE type = 7;
UPDATE channels SET formatter = 'prec(1)' WHERE type = 2;
UPDATE channels SET formatter = 'prec(0)' WHERE type = 4;
UPDATE channels SET formatter = 'prec(1)' WHERE type = 9;
UPDATE channels SET formatter = 'prec(1)' WHERE type = 3;
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 10);
