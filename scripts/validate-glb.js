#!/usr/bin/env node
// Checks .glb files with the Khronos glTF validator (the npm package gltf-validator) and prints its findings.
// Exits with 0 when no file has an error or a warning, 1 when one has, 2 when the validator cannot be loaded.
//
//   node scripts/validate-glb.js FILE.glb...
//
// The validator is looked for in $ZETDRAW_GLTF_VALIDATOR_DIR (a node_modules folder, for example the one
// `npm install --prefix /some/folder gltf-validator` makes: /some/folder/node_modules), then where node finds
// packages itself.
'use strict';
const fs = require('fs');
const path = require('path');

function loadValidator() {
  const dir = process.env.ZETDRAW_GLTF_VALIDATOR_DIR;
  const candidates = dir ? [path.join(dir, 'gltf-validator'), 'gltf-validator'] : ['gltf-validator'];
  for (const candidate of candidates) {
    try {
      return require(candidate);
    } catch (e) {
      // the next one
    }
  }
  return null;
}

async function main() {
  const validator = loadValidator();
  if (!validator) {
    console.log('gltf-validator not found (set ZETDRAW_GLTF_VALIDATOR_DIR to the node_modules folder that holds it)');
    return 2;
  }
  let failed = 0;
  for (const file of process.argv.slice(2)) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {maxIssues: 50});
    const issues = report.issues;
    console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ${issues.numInfos} infos, ` +
                `${issues.numHints} hints`);
    for (const m of issues.messages) {
      console.log(`  ${['error', 'warning', 'info', 'hint'][m.severity]} ${m.code}: ${m.message} ${m.pointer || ''}`);
    }
    if (issues.numErrors > 0 || issues.numWarnings > 0) {
      failed += 1;
    }
  }
  return failed > 0 ? 1 : 0;
}

main().then((status) => process.exit(status), (error) => {
  console.log(String(error));
  process.exit(1);
});
