// The benchmark page: each file's bytes to all its meshes, in this browser, on one thread, by ours (zetdraw) and,
// when the folder has it, by web-ifc's published package, used only through its public API as a black box.
// bench.mjs drives it: window.runBenchmark(urls, rounds) answers one row per file.
import ZetDraw, { loadModule } from './zetdraw/zetdraw.js';

async function ours(bytes) {
    const started = performance.now();
    const scene = await ZetDraw.open(bytes, { threads: 1, properties: false });
    let triangles = 0;
    for (let i = 0; i < scene.instances.mesh.length; ++i) {
        const mesh = scene.meshes[scene.instances.mesh[i]];
        if (scene.instances.status[i] === 0 && mesh && mesh.triangles) {
            triangles += mesh.triangles.length / 3;
        }
    }
    const milliseconds = performance.now() - started;
    const products = scene.counts.productsWithGeometry;
    scene.delete();
    const module = await loadModule();
    return { milliseconds, triangles, products, memoryBytes: module.HEAPU8.length };
}

let webIfc = null;
async function theirs(bytes) {
    if (webIfc === null) {
        try {
            const WebIFC = await import('./web-ifc/web-ifc-api.js');
            webIfc = new WebIFC.IfcAPI();
            webIfc.SetWasmPath('./web-ifc/');
            await webIfc.Init();
        } catch (error) {
            webIfc = false;
            console.log(`web-ifc not available: ${error}`);
        }
    }
    if (!webIfc) {
        return null;
    }
    const started = performance.now();
    const model = webIfc.OpenModel(bytes);
    let triangles = 0;
    let products = 0;
    webIfc.StreamAllMeshes(model, (mesh) => {
        ++products;
        const placed = mesh.geometries;
        for (let i = 0; i < placed.size(); ++i) {
            const geometry = webIfc.GetGeometry(model, placed.get(i).geometryExpressID);
            // Reading the lists is part of "all meshes": the views are taken as a renderer would.
            webIfc.GetVertexArray(geometry.GetVertexData(), geometry.GetVertexDataSize());
            triangles += webIfc.GetIndexArray(geometry.GetIndexData(), geometry.GetIndexDataSize()).length / 3;
            geometry.delete?.();
        }
    });
    webIfc.CloseModel(model);
    return { milliseconds: performance.now() - started, triangles, products };
}

window.runBenchmark = async (urls, rounds) => {
    const rows = [];
    for (const url of urls) {
        const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
        const row = { url, bytes: bytes.length, ours: null, theirs: null };
        for (let round = 0; round < rounds; ++round) {
            const a = await ours(bytes.slice());
            if (!row.ours || a.milliseconds < row.ours.milliseconds) {
                row.ours = a;
            }
            const b = await theirs(bytes.slice());
            if (b && (!row.theirs || b.milliseconds < row.theirs.milliseconds)) {
                row.theirs = b;
            }
        }
        rows.push(row);
    }
    return rows;
};
window.benchmarkReady = true;
