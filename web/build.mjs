// Builds the viewer page into a folder: app.js (the page and three.js, bundled by esbuild), the worker, the
// HTML and CSS, and the zetdraw package from a WebAssembly build.
//   node build.mjs [--zetdraw DIR] [--out DIR]   (defaults: ../build/wasm/zetdraw, ../build/wasm/viewer)
import { build } from 'esbuild';
import { cpSync, existsSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const argument = (name, fallback) => {
    const at = process.argv.indexOf(name);
    return resolve(at > 0 ? process.argv[at + 1] : fallback);
};
const zetdraw = argument('--zetdraw', join(here, '..', 'build', 'wasm', 'zetdraw'));
const out = argument('--out', join(here, '..', 'build', 'wasm', 'viewer'));
if (!existsSync(join(zetdraw, 'zetdraw-wasm.wasm'))) {
    console.error(`build.mjs: no WebAssembly build in ${zetdraw}: run cmake --build --preset wasm first`);
    process.exit(1);
}
mkdirSync(out, { recursive: true });
await build({ entryPoints: [join(here, 'src', 'main.js')], bundle: true, format: 'esm', minify: true,
              sourcemap: true, target: 'es2022', outfile: join(out, 'app.js'), logLevel: 'warning' });
for (const file of ['index.html', 'style.css', 'worker.js']) {
    cpSync(join(here, 'src', file), join(out, file));
}
cpSync(zetdraw, join(out, 'zetdraw'), { recursive: true });
console.log(`build.mjs: the page is in ${out}`);
