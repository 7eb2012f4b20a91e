// The npm package "zipcodes" as a baseline: node npm-radius.js PACKAGE_DIR MILES ZIP,ZIP,...
// Prints the median over five rounds of the time per radius search, in milliseconds.
'use strict';
const [packageDir, milesText, zipList] = process.argv.slice(2);
const zipcodes = require(packageDir);
const miles = Number(milesText);
const zips = zipList.split(',');
const rounds = [];
let found = 0;
for (let round = 0; round < 5; round++) {
    const start = process.hrtime.bigint();
    for (const zip of zips)
        found += zipcodes.radius(zip, miles).length;
    rounds.push(Number(process.hrtime.bigint() - start) / 1e6 / zips.length);
}
rounds.sort((a, b) => a - b);
process.stderr.write(`found ${found}\n`);
console.log(rounds[Math.floor(rounds.length / 2)].toFixed(5));
