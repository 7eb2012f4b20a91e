// The npm package "zipcodes" as a whole-process baseline for the command-line radius:
//   node npm-radius-cli.js PACKAGE_DIR ZIP MILES
// Prints the codes within MILES of ZIP with their distance, one CSV line each, nearest first.
'use strict';
const [packageDir, zip, milesText] = process.argv.slice(2);
const zipcodes = require(packageDir);
const from = zipcodes.lookup(zip);
const rows = zipcodes.radius(zip, Number(milesText), true).map(z => [zipcodes.distance(zip, z.zip), z.zip, z.city]);
rows.sort((a, b) => a[0] - b[0]);
const out = ['Miles,ZipCode,City'];
for (const [miles, code, city] of rows)
    out.push(`${miles},${code},${city}`);
process.stdout.write(out.join('\r\n') + '\r\n');
if (!from)
    process.exitCode = 1;
