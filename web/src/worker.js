// The conversion off the page's thread: the page stays responsive while a file converts, and cancels by
// terminating this worker. Posts {type: 'progress', stage, done, total}, then {type: 'scene', ...} with copies of
// the lists (transferred, not copied again), or {type: 'error', error}. More than one thread asked for, on a cross-origin
// isolated page, the threaded build (zetdraw-threads/, when the site has it) converts; else the one-thread build,
// whose results are the same.

// {ZetDraw, threads}: the package that runs `threads` threads here, loaded once per worker.
let loaded = null;
async function load(threads) {
    if (!loaded) {
        loaded = (async () => {
            if (threads > 1 && self.crossOriginIsolated) {
                try {
                    const threaded = await import('./zetdraw-threads/zetdraw.js');
                    await threaded.loadModule();
                    return { ZetDraw: threaded.default, threads };
                } catch (error) {
                    console.warn(`the threaded build did not load (${error}): one thread`);
                }
            }
            return { ZetDraw: (await import('./zetdraw/zetdraw.js')).default, threads: 1 };
        })();
    }
    return loaded;
}

function copy(array) {
    return array ? array.slice() : null;
}

self.onmessage = async (event) => {
    const { bytes, options } = event.data;
    let lastPost = 0;
    const onProgress = (stage, done, total) => {
        const now = performance.now();
        if (now - lastPost > 50 || done === total) {
            lastPost = now;
            self.postMessage({ type: 'progress', stage, done, total });
        }
        return true;
    };
    const started = performance.now();
    let scene;
    let threads = 1;
    try {
        const { ZetDraw, threads: available } = await load(options.threads ?? 1);
        threads = available;
        scene = await ZetDraw.open(bytes, { ...options, threads, onProgress });
    } catch (error) {
        const plain = { name: error.name, message: error.message, status: error.status ?? 'error', stage: error.stage,
                        line: error.line, entityId: error.entityId, reason: error.reason, entityType: error.entityType };
        self.postMessage({ type: 'error', error: plain });
        return;
    }
    const milliseconds = performance.now() - started;
    // The views die with the scene (and with the next growth of memory): the page gets its own copies.
    const transfer = [];
    const meshes = scene.meshes.map((mesh) => {
        if (!mesh || !mesh.positions) {
            return mesh ? { source: mesh.source, notes: mesh.notes } : null;
        }
        const out = { source: mesh.source, notes: mesh.notes, positions: copy(mesh.positions),
                      normals: copy(mesh.normals), colors: copy(mesh.colors), triangles: copy(mesh.triangles) };
        for (const key of ['positions', 'normals', 'colors', 'triangles']) {
            transfer.push(out[key].buffer);
        }
        return out;
    });
    const instances = {};
    for (const key of Object.keys(scene.instances)) {
        instances[key] = copy(scene.instances[key]);
        transfer.push(instances[key].buffer);
    }
    const message = { type: 'scene', milliseconds, threads, schema: scene.schema, counts: scene.counts, times: scene.times,
                      originShift: scene.originShift, skippedItemTypes: scene.skippedItemTypes,
                      leftOutByClass: scene.leftOutByClass, products: scene.products, materials: scene.materials,
                      propertySets: scene.propertySets, diagnostics: scene.diagnostics, meshes, instances };
    scene.delete();
    self.postMessage(message, transfer);
};
