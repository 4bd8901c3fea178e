// Times, in headless Chromium on one thread, each file's bytes to all its meshes by our WebAssembly build and by
// web-ifc's npm package (installed on demand into build/web-bench, run only as a black box), and prints the native
// figure (zetscene-listing of the ci build, one thread, process start included) beside them, and the WebAssembly
// memory after the file (which never shrinks: the peak) beside the native peak resident memory. Not a test.
//   node web/bench/bench.mjs [FILE.ifc ...] [--rounds N] [--large WALLS]
// Without files: the shared samples and a generated model of WALLS walls (default 20000). Best of N rounds (3).
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, readdirSync, rmSync, symlinkSync } from 'node:fs';
import { dirname, join, resolve, basename } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serve, writeLargeModel } from '../tests/browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');
const WEB_IFC = 'web-ifc@0.0.81';
const args = process.argv.slice(2);
const option = (name, fallback) => {
    const at = args.indexOf(name);
    if (at < 0) {
        return fallback;
    }
    const value = args[at + 1];
    args.splice(at, 2);
    return value;
};
const rounds = Number(option('--rounds', 3));
const largeWalls = Number(option('--large', 20000));
const native = join(root, 'build', 'ci', 'Tests', 'zetscene-listing');
const zetdraw = join(root, 'build', 'wasm', 'zetdraw');
if (!existsSync(join(zetdraw, 'zetdraw-wasm.wasm'))) {
    console.error('bench.mjs: build the wasm preset first (cmake --build --preset wasm)');
    process.exit(1);
}

const work = join(root, 'build', 'web-bench');
const site = join(work, 'site');
rmSync(site, { recursive: true, force: true });
mkdirSync(join(site, 'models'), { recursive: true });
cpSync(zetdraw, join(site, 'zetdraw'), { recursive: true });
cpSync(join(here, 'page.js'), join(site, 'page.js'));
cpSync(join(here, 'page.html'), join(site, 'index.html'));
let theirs = 'web-ifc';
try {
    if (!existsSync(join(work, 'node_modules', 'web-ifc'))) {
        execFileSync('npm', ['install', '--no-audit', '--no-fund', '--no-save', '--prefix', work, WEB_IFC], { stdio: 'inherit' });
    }
    const folder = join(work, 'node_modules', 'web-ifc');
    mkdirSync(join(site, 'web-ifc'));
    for (const file of ['web-ifc-api.js', 'web-ifc.wasm']) {
        cpSync(join(folder, file), join(site, 'web-ifc', file));
    }
} catch (error) {
    theirs = null;
    console.log(`${WEB_IFC} did not install from npm (${error.message}): ours alone`);
}

let files = args.map((f) => resolve(f));
if (files.length === 0) {
    const samples = join(root, '..', 'shared', 'ifc');
    if (existsSync(samples)) {
        for (const folder of [samples, join(samples, 'geometry')]) {
            files.push(...readdirSync(folder).filter((n) => n.toLowerCase().endsWith('.ifc')).sort()
                .map((n) => join(folder, n)));
        }
    }
    const large = join(work, `walls-${largeWalls}.ifc`);
    if (!existsSync(large)) {
        writeLargeModel(large, largeWalls);
    }
    files.push(large);
}
const urls = files.map((file, i) => {
    const name = `${i}-${basename(file).replace(/[^A-Za-z0-9._-]/g, '_')}`;
    symlinkSync(file, join(site, 'models', name));
    return `models/${name}`;
});

// The native program's peak resident memory on the file in MB (/usr/bin/time), or null.
function nativePeakMegabytes(file) {
    if (!existsSync(native) || !existsSync('/usr/bin/time')) {
        return null;
    }
    try {
        const result = spawnSync('/usr/bin/time', ['-f', '%M', native, file], { encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'] });
        const kilobytes = Number(result.stderr.trim().split('\n').pop());
        return result.status === 0 && kilobytes > 0 ? kilobytes / 1024 : null;
    } catch {
        return null;
    }
}

function nativeMilliseconds(file) {
    if (!existsSync(native)) {
        return null;
    }
    let best = Infinity;
    for (let round = 0; round < rounds; ++round) {
        const started = process.hrtime.bigint();
        try {
            execFileSync(native, [file], { stdio: 'ignore' });
        } catch {
            return null;
        }
        best = Math.min(best, Number(process.hrtime.bigint() - started) / 1e6);
    }
    return best;
}

const chromium = await launch();
if (!chromium) {
    console.error('bench.mjs: no chromium on PATH and no ZETDRAW_CHROMIUM');
    process.exit(1);
}
const server = await serve(site, { isolation: false });
try {
    // A fresh page per file, so that the WebAssembly memory after it (memory never shrinks) is that file's peak.
    const rows = [];
    for (const url of urls) {
        const page = await chromium.browser.newPage();
        // Only the page's own word (web-ifc logs each fault of a file it reads to the console).
        page.on('console', (m) => { if (m.text().startsWith('web-ifc not available')) console.log(m.text()); });
        await page.goto(server.url);
        await page.waitForFunction(() => window.benchmarkReady, { timeout: 30000 });
        rows.push(...await page.evaluate((u, r) => window.runBenchmark(u, r), [url], rounds));
        await page.close();
    }
    const pad = (s, n) => String(s).padStart(n);
    console.log(`best of ${rounds}; ms; one thread; triangles as each engine counts them`);
    console.log(`${'file'.padEnd(44)} ${pad('bytes', 10)} ${pad('native', 8)} ${pad('ours', 8)} ${pad('x nat', 6)} ` +
                `${pad(theirs ?? '-', 8)} ${pad('ratio', 6)} ${pad('our tris', 9)} ${pad('their tris', 10)} ${pad('wasm MB', 8)} ` +
                `${pad('nat. MB', 8)}`);
    let sumOurs = 0;
    let sumTheirs = 0;
    let sumNative = 0;
    rows.forEach((row, i) => {
        const nat = nativeMilliseconds(files[i]);
        const o = row.ours.milliseconds;
        const t = row.theirs?.milliseconds;
        sumOurs += o;
        sumTheirs += t ?? 0;
        sumNative += nat ?? 0;
        console.log(`${basename(files[i]).slice(0, 44).padEnd(44)} ${pad(row.bytes, 10)} ${pad(nat?.toFixed(1) ?? '-', 8)} ` +
                    `${pad(o.toFixed(1), 8)} ${pad(nat ? (o / nat).toFixed(2) : '-', 6)} ${pad(t?.toFixed(1) ?? '-', 8)} ` +
                    `${pad(t ? (t / o).toFixed(2) : '-', 6)} ${pad(row.ours.triangles, 9)} ${pad(row.theirs?.triangles ?? '-', 10)} ` +
                    `${pad((row.ours.memoryBytes / 2 ** 20).toFixed(0), 8)} ${pad(nativePeakMegabytes(files[i])?.toFixed(0) ?? '-', 8)}`);
    });
    console.log(`total: native ${sumNative.toFixed(0)} ms, ours ${sumOurs.toFixed(0)} ms` +
                (theirs ? `, ${theirs} ${sumTheirs.toFixed(0)} ms (${(sumTheirs / sumOurs).toFixed(2)}x ours)` : ''));
} finally {
    await chromium.close();
    server.stop();
}
