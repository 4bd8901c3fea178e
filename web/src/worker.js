// The conversion off the page's thread: the page stays responsive while a file converts, and cancels by
// terminating this worker. Posts {type: 'progress', stage, done, total}, then {type: 'scene', ...} with copies of
// the lists (transferred, not copied again), or {type: 'error', error}.
import ZetDraw from './zetdraw/zetdraw.js';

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
    try {
        scene = await ZetDraw.open(bytes, { ...options, onProgress });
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
    const message = { type: 'scene', milliseconds, schema: scene.schema, counts: scene.counts, times: scene.times,
                      originShift: scene.originShift, skippedItemTypes: scene.skippedItemTypes,
                      leftOutByClass: scene.leftOutByClass, products: scene.products, materials: scene.materials,
                      propertySets: scene.propertySets, diagnostics: scene.diagnostics, meshes, instances };
    scene.delete();
    self.postMessage(message, transfer);
};
