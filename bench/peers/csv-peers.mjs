// One peer's read of a quoted AiM-style CSV export into memory, timed from the call to the table
// in hand (the module already loaded): node csv-peers.mjs <polars|duckdb> <file>
// Prints "<peer> <ms> <rows>". Run by csv-peers.sh, once per fresh process.
import { readFileSync, openSync, readSync, closeSync } from 'node:fs';

const [peer, file] = process.argv.slice(2);

// The export's layout: metadata lines, a blank line, the names row, the units row, a blank line,
// then the data rows. Found from the file's head.
function layout(path) {
    const fd = openSync(path, 'r');
    const head = Buffer.alloc(1 << 16);
    const read = readSync(fd, head, 0, head.length, 0);
    closeSync(fd);
    const lines = head.subarray(0, read).toString('utf8').split('\n');
    const namesLine = lines.findIndex((line) => line.trim() === '') + 1;
    if (namesLine <= 0 || namesLine >= lines.length)
        throw new Error('no names row in ' + path);
    const names = lines[namesLine].split(',').map((cell) => cell.replace(/^"|"$/g, ''));
    // Names row, units row and the blank line after them.
    return { namesLine, names, firstDataLine: namesLine + 3 };
}

const { namesLine, names, firstDataLine } = layout(file);

if (peer === 'polars') {
    const pl = (await import('nodejs-polars')).default;
    const dtypes = Object.fromEntries(names.map((name) => [name, pl.Float64]));
    const start = process.hrtime.bigint();
    const frame = pl.readCSV(file, {
        hasHeader: true,
        skipRows: namesLine,
        skipRowsAfterHeader: 2,
        quoteChar: '"',
        dtypes,
    });
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    console.log(`polars ${ms.toFixed(1)} ${frame.height}`);
} else if (peer === 'duckdb') {
    const { DuckDBInstance } = await import('@duckdb/node-api');
    const instance = await DuckDBInstance.create(':memory:');
    const connection = await instance.connect();
    // The sniffer refuses the metadata lines: the data rows, with the column types given.
    const columns = '{' + names.map((name, i) => `'c${i}': 'DOUBLE'`).join(', ') + '}';
    const start = process.hrtime.bigint();
    await connection.run(
        `CREATE TABLE t AS SELECT * FROM read_csv('${file.replace(/'/g, "''")}', skip = ${firstDataLine}, ` +
            `header = false, quote = '"', delim = ',', columns = ${columns})`);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    const reader = await connection.runAndReadAll('SELECT count(*) FROM t');
    console.log(`duckdb ${ms.toFixed(1)} ${reader.getRows()[0][0]}`);
} else {
    console.error('usage: node csv-peers.mjs <polars|duckdb> <file>');
    process.exit(2);
}
