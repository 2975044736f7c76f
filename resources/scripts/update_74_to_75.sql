; Version 74 to 75.
UPDATE channels SET displayName = 'Brake Pressure' WHERE type = 37 AND displayName = 'Brake Fluid Pressure';
UPDATE channels SET displayName = 'Pressão de Travões' WHERE type = 37 AND displayName = 'Pressão do Óleo de Travões';
UPDATE channels SET displayName = 'Rem Druk' WHERE type = 37 AND displayName = 'Rem Vloeistof Druk';
UPDATE channels SET displayName = 'Bremse Trykk' WHERE type = 37 AND displayName = 'Bremse Væske Trykk';
UPDATE channels SET displayName = 'Presione freno' WHERE type = 37 AND displayName = 'Presione liquido freno';
UPDATE channels SET displayName = 'Pression Frein' WHERE type = 37 AND displayName = 'Pression Liquide Frein';
UPDATE channels SET displayName = 'Presión de frenos' WHERE type = 37 AND displayName = 'Presión del líquido de frenos';
INSERT OR REPLACE INTO settings (key, value) VALUES ("version", 75);
