// Builds the viewer page into a folder: app.js (the page and three.js, bundled by esbuild), the worker, the
// HTML and CSS, and the zetdraw package from a WebAssembly build.
//   node build.mjs [--zetdraw DIR] [--zetdraw-threads DIR] [--out DIR]
// Defaults: ../build/wasm/zetdraw, none, ../build/wasm/viewer. The threaded package (preset wasm-threads), when given,
// goes into zetdraw-threads/, which the page's worker uses on a cross-origin isolated page.
import { build } from 'esbuild';
import { cpSync, existsSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const argument = (name, fallback) => {
    const at = process.argv.indexOf(name);
    const value = at > 0 ? process.argv[at + 1] : fallback;
    return value === undefined ? undefined : resolve(value);
};
const zetdraw = argument('--zetdraw', join(here, '..', 'build', 'wasm', 'zetdraw'));
const threaded = argument('--zetdraw-threads');
const out = argument('--out', join(here, '..', 'build', 'wasm', 'viewer'));
for (const [folder, preset] of [[zetdraw, 'wasm'], [threaded, 'wasm-threads']]) {
    if (folder && !existsSync(join(folder, 'zetdraw-wasm.wasm'))) {
        console.error(`build.mjs: no WebAssembly build in ${folder}: run cmake --build --preset ${preset} first`);
        process.exit(1);
    }
}
mkdirSync(out, { recursive: true });
await build({ entryPoints: [join(here, 'src', 'main.js')], bundle: true, format: 'esm', minify: true,
              sourcemap: true, target: 'es2022', outfile: join(out, 'app.js'), logLevel: 'warning' });
for (const file of ['index.html', 'style.css', 'worker.js']) {
    cpSync(join(here, 'src', file), join(out, file));
}
cpSync(zetdraw, join(out, 'zetdraw'), { recursive: true });
if (threaded) {
    cpSync(threaded, join(out, 'zetdraw-threads'), { recursive: true });
}
console.log(`build.mjs: the page is in ${out}`);
