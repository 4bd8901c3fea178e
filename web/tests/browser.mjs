// The viewer page in headless Chromium (Debian's, driven by puppeteer-core), one case per run:
//   node browser.mjs CASE --site DIR [--native PROGRAM] [--samples DIR]
// Cases: loads, files, click, pick, hide-storey, malformed, cancel, threads (the site built with both packages, by the
// wasm-threads preset). Exit 0 passed, 1 failed, 77 skipped (CTest's
// SKIP_RETURN_CODE). The site is served by serve.py on a free port of 127.0.0.1.
import puppeteer from 'puppeteer-core';
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';

const here = dirname(fileURLToPath(import.meta.url));
const fixtures = join(here, 'fixtures');
const argument = (name) => {
    const at = process.argv.indexOf(name);
    return at > 0 ? process.argv[at + 1] : undefined;
};
const testCase = process.argv[2];
const site = resolve(argument('--site') ?? join(here, '..', '..', 'build', 'wasm', 'viewer'));
const native = argument('--native');
const samples = argument('--samples');
const SKIP = 77;

class Failure extends Error {}
function check(condition, message) {
    if (!condition) {
        throw new Failure(message);
    }
}

// Chromium from the setting ZETDRAW_CHROMIUM, else from PATH.
export function findChromium() {
    if (process.env.ZETDRAW_CHROMIUM) {
        return process.env.ZETDRAW_CHROMIUM;
    }
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
        for (const folder of (process.env.PATH ?? '').split(':')) {
            if (folder && existsSync(join(folder, name))) {
                return join(folder, name);
            }
        }
    }
    return null;
}

// serve.py on a free port; resolves to {url, stop}.
export function serve(folder, { isolation = true } = {}) {
    return new Promise((resolvePromise, reject) => {
        const args = [join(here, '..', 'serve.py'), folder, '--port', '0'];
        if (!isolation) {
            args.push('--no-isolation');
        }
        const server = spawn('python3', args, { stdio: ['ignore', 'pipe', 'inherit'] });
        server.on('error', reject);
        createInterface({ input: server.stdout }).once('line', (url) => {
            resolvePromise({ url, stop: () => server.kill() });
        });
    });
}

export async function launch() {
    const executablePath = findChromium();
    if (!executablePath) {
        return null;
    }
    const userDataDir = mkdtempSync(join(tmpdir(), 'zetdraw-chromium-'));
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', `--user-data-dir=${userDataDir}`,
                  '--window-size=1000,700'];
    if (process.getuid?.() === 0) {
        args.push('--no-sandbox');
    }
    const browser = await puppeteer.launch({ executablePath, headless: true, args, defaultViewport: null, 
                                             // ZETDRAW_DUMPIO=1 shows Chromium's own output.
                                             dumpio: !!process.env.ZETDRAW_DUMPIO,
                                             userDataDir });
    const close = async () => {
        await browser.close();
        rmSync(userDataDir, { recursive: true, force: true });
    };
    return { browser, close };
}

// A page of the site with every console error and page error collected.
async function openPage(browser, url) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 700 });
    const errors = [];
    page.on('console', (message) => {
        if (message.type() === 'error') {
            errors.push(message.text());
        }
    });
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.zetdraw && window.zetdraw.state.status === 'idle');
    return { page, errors };
}

// Generous: a sample that the WebAssembly build converts slowly (a boolean on exact numbers) must not time out
// on a loaded machine; the benchmark, not this, is where time is judged.
async function openFile(page, path, { until = ['ready', 'failed'], timeout = 170000 } = {}) {
    const input = await page.$('#file');
    // The page reads the picked file before it says 'loading': until then the status is the last file's, which
    // must not pass for this one's.
    await page.evaluate(() => { window.zetdraw.state.status = 'picking'; });
    await input.uploadFile(path);
    await page.waitForFunction((states) => states.includes(window.zetdraw.state.status), { timeout }, until);
    return page.evaluate(() => window.zetdraw.state.status);
}

// The canvas as the screenshot shows it: pixels unlike the background, and the colour at given points.
async function canvasPixels(page, points = []) {
    const canvas = await page.$('#view');
    const box = await canvas.boundingBox();
    const png = await page.screenshot({ clip: box, encoding: 'base64' });
    return page.evaluate(async (data, offset, at) => {
        const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
        const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
        const scratch = new OffscreenCanvas(image.width, image.height);
        const context = scratch.getContext('2d');
        context.drawImage(image, 0, 0);
        const { data: pixels } = context.getImageData(0, 0, image.width, image.height);
        const background = [0xf2, 0xf3, 0xf5];
        let model = 0;
        for (let i = 0; i < pixels.length; i += 4) {
            const d = Math.abs(pixels[i] - background[0]) + Math.abs(pixels[i + 1] - background[1]) +
                      Math.abs(pixels[i + 2] - background[2]);
            if (d > 24) {
                ++model;
            }
        }
        const scale = image.width / offset.width;
        const colours = at.map(({ x, y }) => {
            const i = (Math.round((y - offset.y) * scale) * image.width + Math.round((x - offset.x) * scale)) * 4;
            return [pixels[i], pixels[i + 1], pixels[i + 2]];
        });
        return { model, total: image.width * image.height, colours };
    }, png, box, points);
}

// What the page has of the scene, in the native listing's form.
function pageListing(page) {
    return page.evaluate(() => {
        const { products, instances, meshes, counts } = window.zetdraw.state.data;
        const triangles = new Map();
        for (let i = 0; i < instances.product.length; ++i) {
            const mesh = meshes[instances.mesh[i]];
            const add = instances.status[i] === 0 && mesh && mesh.triangles ? mesh.triangles.length / 3 : 0;
            triangles.set(instances.product[i], (triangles.get(instances.product[i]) ?? 0) + add);
        }
        const listed = [];
        products.forEach((p, index) => {
            if (p.instanceCount > 0) {
                listed.push([p.globalId, p.ifcClass, triangles.get(index) ?? 0]);
            }
        });
        return { products: listed, productsWithGeometry: counts.productsWithGeometry, triangles: counts.triangles };
    });
}

function nativeListing(file) {
    check(native && existsSync(native), `the native listing program ${native} is missing (build the ci preset)`);
    return JSON.parse(execFileSync(native, [file], { encoding: 'utf8', maxBuffer: 1 << 28 }));
}

// A model that takes seconds to convert: many walls, each its own extrusion and placement.
export function writeLargeModel(path, walls) {
    const lines = ['ISO-10303-21;', 'HEADER;', "FILE_DESCRIPTION((''),'2;1');",
                   "FILE_NAME('','',(''),(''),'','','');", "FILE_SCHEMA(('IFC4'));", 'ENDSEC;', 'DATA;',
                   "#1=IFCPROJECT('0000000000000000000000',$,'Large',$,$,$,$,$,#2);", '#2=IFCUNITASSIGNMENT((#3));',
                   '#3=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);', '#4=IFCDIRECTION((0.,0.,1.));',
                   '#5=IFCCARTESIANPOINT((0.,0.));', '#6=IFCAXIS2PLACEMENT2D(#5,$);'];
    let id = 10;
    for (let w = 0; w < walls; ++w) {
        const x = (w % 200) * 2;
        const y = Math.floor(w / 200) * 2;
        const base = id;
        lines.push(`#${base}=IFCCARTESIANPOINT((${x}.,${y}.,0.));`,
                   `#${base + 1}=IFCAXIS2PLACEMENT3D(#${base},$,$);`,
                   `#${base + 2}=IFCLOCALPLACEMENT($,#${base + 1});`,
                   `#${base + 3}=IFCRECTANGLEPROFILEDEF(.AREA.,$,#6,1.5,0.2);`,
                   `#${base + 4}=IFCEXTRUDEDAREASOLID(#${base + 3},$,#4,${2 + (w % 7) * 0.1});`,
                   `#${base + 5}=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#${base + 4}));`,
                   `#${base + 6}=IFCPRODUCTDEFINITIONSHAPE($,$,(#${base + 5}));`,
                   `#${base + 7}=IFCWALL('${String(w).padStart(22, '0')}',$,'Wall ${w}',$,$,#${base + 2},#${base + 6},$,$);`);
        id += 10;
    }
    lines.push('ENDSEC;', 'END-ISO-10303-21;');
    writeFileSync(path, lines.join('\n'));
}

const cases = {
    // The page loads, with no console error, and is ready for a file.
    async loads(browser, url) {
        const { page, errors } = await openPage(browser, url);
        const ready = await page.evaluate(() => !!document.querySelector('#file') && !!document.querySelector('canvas'));
        check(ready, 'the page has no file input or no canvas');
        check(errors.length === 0, `console errors: ${errors.join(' | ')}`);
    },

    // The fixture and each shared sample, opened through the file input: a picture, and the native scene's
    // products, GlobalIds and triangles.
    async files(browser, url) {
        const files = [join(fixtures, 'two-storeys.ifc')];
        if (samples && existsSync(samples)) {
            for (const folder of [samples, join(samples, 'geometry')]) {
                for (const name of readdirSync(folder).sort()) {
                    if (name.toLowerCase().endsWith('.ifc')) {
                        files.push(join(folder, name));
                    }
                }
            }
        } else {
            console.log(`the shared samples (${samples}) are absent: the fixture alone`);
        }
        const { page, errors } = await openPage(browser, url);
        for (const file of files) {
            const expected = nativeListing(file);
            const status = await openFile(page, file);
            if (expected.error) {
                check(status === 'failed', `${file}: the native scene fails (${expected.error}), the page says ${status}`);
                continue;
            }
            check(status === 'ready', `${file}: ${status}: ${await page.evaluate(() => window.zetdraw.state.error?.message)}`);
            const listing = await pageListing(page);
            check(JSON.stringify(listing) === JSON.stringify(expected),
                  `${file}: the page's scene differs from the native one:\n page ${JSON.stringify(listing).slice(0, 2000)}\n` +
                  ` native ${JSON.stringify(expected).slice(0, 2000)}`);
            if (expected.triangles > 0) {
                const { model, total } = await canvasPixels(page);
                check(model > total * 0.002, `${file}: the canvas is blank (${model} of ${total} pixels drawn)`);
            }
            console.log(`${file}: ${expected.productsWithGeometry} products, ${expected.triangles} triangles, as natively`);
        }
        check(errors.length === 0, `console errors: ${errors.join(' | ')}`);
    },

    // Clicking the wall shows its GlobalId (and its property set); clicking the empty sky clears it.
    async click(browser, url) {
        const { page, errors } = await openPage(browser, url);
        check(await openFile(page, join(fixtures, 'two-storeys.ifc')) === 'ready', 'the fixture did not open');
        const at = await page.evaluate(() => window.zetdraw.pixelOf('0DWgwt6o1FOx7466fPk$jl'));
        check(at, 'the wall is nowhere on the canvas');
        await page.mouse.click(at.x, at.y);
        const info = await page.$eval('#info', (element) => element.textContent);
        check(info.includes('0DWgwt6o1FOx7466fPk$jl') && info.includes('IFCWALL') && info.includes('Wall south'),
              `the panel shows "${info}" after clicking the wall`);
        check(info.includes('Pset_WallCommon') && info.includes('W-01'), `no property set in "${info}"`);
        const canvas = await (await page.$('#view')).boundingBox();
        await page.mouse.click(canvas.x + 3, canvas.y + 3);
        const cleared = await page.$eval('#info', (element) => element.textContent);
        check(!cleared.includes('0DWgwt6o1FOx7466fPk$jl'), 'clicking nothing keeps the wall selected');
        check(errors.length === 0, `console errors: ${errors.join(' | ')}`);
    },

    // Products drawn as instances of one mesh and products merged into one mesh: each is found on the canvas, a
    // click on it shows its own GlobalId and draws it in the highlight colour.
    async pick(browser, url) {
        const folder = mkdtempSync(join(tmpdir(), 'zetdraw-pick-'));
        try {
            const file = join(folder, 'instanced.ifc');
            execFileSync('python3', [join(here, '..', '..', 'scripts', 'make-instanced-ifc.py'), file, '--products', '4',
                                     '--triangles', '200', '--extruded', '3']);
            const { page, errors } = await openPage(browser, url);
            check(await openFile(page, file) === 'ready', 'the generated model did not open');
            const ids = await page.evaluate(() => window.zetdraw.state.data.products
                .filter((p) => p.instanceCount > 0).map((p) => p.globalId));
            check(ids.length === 7, `${ids.length} products with geometry, not 7`);
            const highlight = [0xff, 0x7a, 0x00];
            for (const id of ids) {
                const at = await page.evaluate((g) => window.zetdraw.pixelOf(g, 4), id);
                check(at, `${id} is nowhere on the canvas`);
                await page.mouse.click(at.x, at.y);
                const shown = await page.$eval('#info .global-id', (element) => element.textContent);
                check(shown === id, `clicking ${id} shows ${shown}`);
                const { colours } = await canvasPixels(page, [at]);
                // Lit by nothing (a basic material): the highlight's own colour, within rounding.
                check(colours[0].every((v, i) => Math.abs(v - highlight[i]) <= 24),
                      `${id} is not highlighted where clicked: ${colours[0]}`);
            }
            check(errors.length === 0, `console errors: ${errors.join(' | ')}`);
        } finally {
            rmSync(folder, { recursive: true, force: true });
        }
    },

    // Unticking the first floor takes its slab's pixels away and leaves the ground floor's wall.
    async 'hide-storey'(browser, url) {
        const { page } = await openPage(browser, url);
        check(await openFile(page, join(fixtures, 'two-storeys.ifc')) === 'ready', 'the fixture did not open');
        const slab = await page.evaluate(() => window.zetdraw.pixelOf('1bRkX$9uD1GwA3q6ZtKx4e'));
        const wall = await page.evaluate(() => window.zetdraw.pixelOf('0DWgwt6o1FOx7466fPk$jl'));
        check(slab && wall, 'the slab or the wall is not on the canvas');
        const before = await canvasPixels(page, [slab, wall]);
        await page.click('input[data-storey="0yTGk$yZ5AK8qm6h9hkgSH"]');
        const after = await canvasPixels(page, [slab, wall]);
        check(after.model < before.model * 0.8, `hiding the storey left ${after.model} of ${before.model} pixels`);
        const background = [0xf2, 0xf3, 0xf5];
        const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 8);
        check(!near(before.colours[0], background), 'the slab pixel was background before');
        check(!near(after.colours[0], before.colours[0]), 'the slab pixel kept its colour with its storey hidden');
        check(near(after.colours[1], before.colours[1]), 'the wall of the other storey changed');
        await page.click('input[data-storey="0yTGk$yZ5AK8qm6h9hkgSH"]');
        const again = await canvasPixels(page);
        check(Math.abs(again.model - before.model) <= before.model * 0.01, 'ticking the storey again did not bring it back');
    },

    // A malformed file shows the reader's message (line and entity), and the page opens the next file.
    async malformed(browser, url) {
        const { page } = await openPage(browser, url);
        check(await openFile(page, join(fixtures, 'malformed.ifc')) === 'failed', 'the malformed file did not fail');
        const shown = await page.evaluate(() => document.body.textContent);
        check(/line 25, entity #24/.test(shown) && shown.includes('IFCCARTESIANPOINTLIST3D'),
              `the page does not show the reader's message: ${shown.slice(0, 400)}`);
        check(await openFile(page, join(fixtures, 'two-storeys.ifc')) === 'ready', 'the page is not usable after it');
    },

    // Cancelling a long load stops it at once; no scene comes after, and the page opens the next file.
    async cancel(browser, url) {
        const folder = mkdtempSync(join(tmpdir(), 'zetdraw-cancel-'));
        try {
            const large = join(folder, 'large.ifc');
            writeLargeModel(large, 40000);
            const { page, errors } = await openPage(browser, url);
            await openFile(page, large, { until: ['loading'] });
            await page.waitForFunction(() => window.zetdraw.state.stagesSeen.length > 0, { timeout: 30000 });
            check(await page.evaluate(() => window.zetdraw.state.status) === 'loading',
                  'the large model finished before it could be cancelled');
            await page.click('#cancel');
            check(await page.evaluate(() => window.zetdraw.state.status) === 'cancelled', 'cancel did not cancel');
            await new Promise((r) => setTimeout(r, 1500));
            const later = await page.evaluate(() => [window.zetdraw.state.status, !!window.zetdraw.state.data]);
            check(later[0] === 'cancelled' && !later[1], `after cancelling the page became ${later[0]}`);
            check(await openFile(page, join(fixtures, 'two-storeys.ifc')) === 'ready', 'the page is not usable after it');
            check(errors.length === 0, `console errors: ${errors.join(' | ')}`);
        } finally {
            rmSync(folder, { recursive: true, force: true });
        }
    },

    // Threads asked for: on the cross-origin isolated page the threaded build converts on several, elsewhere the
    // one-thread build on one; the scene is the native one either way. Models with openings cut, whose booleans
    // run on the workers, and many products shared out over them.
    async threads(browser, url) {
        const folder = mkdtempSync(join(tmpdir(), 'zetdraw-threads-'));
        const plain = await serve(site, { isolation: false });
        try {
            const large = join(folder, 'walls.ifc');
            writeLargeModel(large, 2000);
            const files = [join(here, '..', '..', 'Tests', 'Wasm', 'Fixtures', 'walls-openings-holes.ifc'),
                           join(fixtures, 'two-storeys.ifc'), large];
            if (samples && existsSync(join(samples, 'geometry', 'slab-openings.ifc'))) {
                files.push(join(samples, 'geometry', 'slab-openings.ifc'));
            }
            for (const [address, isolated] of [[url, true], [plain.url, false]]) {
                const { page, errors } = await openPage(browser, `${address}?threads=4`);
                const expectedThreads = isolated
                    ? Math.min(4, await page.evaluate(() => navigator.hardwareConcurrency || 1)) : 1;
                for (const file of files) {
                    check(await openFile(page, file) === 'ready',
                          `${file}: ${await page.evaluate(() => window.zetdraw.state.error?.message)}`);
                    const threads = await page.evaluate(() => window.zetdraw.state.data.threads);
                    check(threads === expectedThreads, `${file}: ${threads} threads on the ${isolated ? '' : 'not '}` +
                                                       `isolated page, ${expectedThreads} expected`);
                    const listing = await pageListing(page);
                    check(JSON.stringify(listing) === JSON.stringify(nativeListing(file)),
                          `${file} on ${threads} threads: the page's scene differs from the native one`);
                }
                check(errors.length === 0, `console errors: ${errors.join(' | ')}`);
                await page.close();
                console.log(`${isolated ? 'isolated' : 'not isolated'}: ${files.length} files on ${expectedThreads} ` +
                            'threads, as natively');
            }
        } finally {
            plain.stop();
            rmSync(folder, { recursive: true, force: true });
        }
    },
};

async function main() {
    if (!cases[testCase]) {
        console.error(`usage: browser.mjs ${Object.keys(cases).join('|')} --site DIR [--native PROGRAM] [--samples DIR]`);
        return 2;
    }
    check(existsSync(join(site, 'index.html')), `no page in ${site}: build it with node web/build.mjs`);
    const chromium = await launch();
    if (!chromium) {
        console.log('no chromium on PATH and no ZETDRAW_CHROMIUM: skipped');
        return SKIP;
    }
    const server = await serve(site);
    try {
        await cases[testCase](chromium.browser, server.url);
        console.log(`${testCase}: passed`);
        return 0;
    } finally {
        await chromium.close();
        server.stop();
    }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    main().then((code) => process.exit(code), (error) => {
        console.error(error instanceof Failure ? `FAILED: ${error.message}` : error);
        process.exit(1);
    });
}
