// The viewer page: a file picked or dropped is converted in a worker (zetdraw in WebAssembly), shown in three.js,
// with a tree of the spatial structure, the picked product's identity and property sets, and the diagnostics.
// `window.zetdraw` exposes the page's state for scripts (the browser tests, the benchmark).
import { ModelView } from './viewer.js';

const $ = (id) => document.getElementById(id);
const view = new ModelView($('view'));
const stages = ['reading', 'parsing', 'extracting', 'preparing', 'placing'];

// ?threads=N converts on N threads (at most the processors, and 8: the threaded build's pool of workers is that big)
// where they can run: SharedArrayBuffer exists only on a cross-origin isolated page. One thread by default: with
// emscripten 3.1.6's allocator, one lock for all threads, more threads are slower (docs/web.md).
const wanted = Number(new URLSearchParams(location.search).get('threads')) || 1;
const threads = self.crossOriginIsolated ? Math.max(1, Math.min(wanted, navigator.hardwareConcurrency || 1, 8)) : 1;

const state = {
    status: 'idle', // idle, loading, ready, failed, cancelled
    error: null,
    data: null,
    fileName: '',
    milliseconds: 0,
    stagesSeen: [],
    selected: -1,
};
// The worker converting now, or the one kept from the last file: a worker loads and compiles the module once, so
// the next file starts at once. A cancel, or a worker that stopped, takes a new one.
let worker = null;
let converting = false;

function setStatus(status, text) {
    state.status = status;
    document.body.dataset.status = status;
    $('status').textContent = text;
}

function stopWorker() {
    if (worker) {
        worker.terminate();
        worker = null;
    }
    converting = false;
}

function showProgress(stage, done, total) {
    if (!state.stagesSeen.includes(stage)) {
        state.stagesSeen.push(stage);
    }
    const index = stages.indexOf(stage);
    const fraction = total > 0 ? Math.min(done / total, 1) : 0;
    $('progress').value = (Math.max(index, 0) + fraction) / stages.length;
    $('stage').textContent = `${stage} ${Math.round(fraction * 100)}%`;
}

export function openBytes(bytes, fileName) {
    if (converting) {
        stopWorker();
    }
    view.clear();
    state.data = null;
    state.error = null;
    state.fileName = fileName;
    state.stagesSeen = [];
    select(-1);
    $('tree').replaceChildren();
    $('diagnostics').replaceChildren();
    $('cancel').disabled = false;
    $('progress').value = 0;
    setStatus('loading', `Opening ${fileName}…`);
    const started = performance.now();
    if (!worker) {
        worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
    }
    converting = true;
    worker.onmessage = (event) => {
        const message = event.data;
        if (message.type === 'progress') {
            showProgress(message.stage, message.done, message.total);
            return;
        }
        converting = false;
        $('cancel').disabled = true;
        if (message.type === 'error') {
            failed(message.error);
            return;
        }
        state.milliseconds = performance.now() - started;
        state.data = message;
        view.show(message);
        buildTree(message);
        listDiagnostics(message.diagnostics);
        $('progress').value = 1;
        $('stage').textContent = '';
        setStatus('ready', `${fileName}: ${message.counts.productsWithGeometry} products, ` +
                           `${message.counts.triangles} triangles in ${(state.milliseconds / 1000).toFixed(2)} s` +
                           (message.threads > 1 ? ` on ${message.threads} threads` : ''));
    };
    worker.onerror = (event) => {
        stopWorker();
        $('cancel').disabled = true;
        failed({ status: 'error', message: event.message || 'the converter stopped' });
    };
    worker.postMessage({ bytes, options: { threads } }, [bytes.buffer]);
}

function failed(error) {
    state.error = error;
    setStatus('failed', `${state.fileName}: ${error.message}`);
    const item = document.createElement('li');
    item.className = 'error';
    item.textContent = error.message;
    $('diagnostics').replaceChildren(item);
}

export function cancel() {
    if (state.status !== 'loading') {
        return;
    }
    stopWorker();
    $('cancel').disabled = true;
    $('stage').textContent = '';
    setStatus('cancelled', `${state.fileName}: cancelled`);
}

async function openFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    openBytes(bytes, file.name);
}

// The storey of each product (the nearest IfcBuildingStorey above it), or null.
function storeyOf(products, index) {
    for (let p = products[index].parent; p !== null && p !== undefined; p = products[p].parent) {
        if (products[p].ifcClass === 'IFCBUILDINGSTOREY') {
            return p;
        }
    }
    return null;
}

function checkbox(label, products, attributes) {
    const row = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = true;
    Object.assign(box.dataset, attributes);
    box.addEventListener('change', () => {
        view.setHidden(products, !box.checked);
        // A storey's box sets its classes' boxes.
        const nested = row.parentElement.querySelectorAll(':scope > ul input[type=checkbox]');
        nested.forEach((inner) => { inner.checked = box.checked; });
    });
    row.append(box, ` ${label} (${products.length})`);
    return row;
}

// Storeys (by elevation order of the file), then classes, each with a visibility box.
function buildTree(data) {
    const { products } = data;
    const byStorey = new Map();
    products.forEach((product, index) => {
        if (product.instanceCount === 0) {
            return;
        }
        const storey = storeyOf(products, index);
        if (!byStorey.has(storey)) {
            byStorey.set(storey, new Map());
        }
        const classes = byStorey.get(storey);
        if (!classes.has(product.ifcClass)) {
            classes.set(product.ifcClass, []);
        }
        classes.get(product.ifcClass).push(index);
    });
    const list = document.createElement('ul');
    for (const [storey, classes] of byStorey) {
        const item = document.createElement('li');
        const all = [...classes.values()].flat();
        const name = storey === null ? '(no storey)' : products[storey].name || products[storey].globalId;
        item.append(checkbox(name, all, { storey: storey === null ? 'none' : products[storey].globalId }));
        const inner = document.createElement('ul');
        for (const [ifcClass, members] of [...classes].sort()) {
            const leaf = document.createElement('li');
            leaf.append(checkbox(ifcClass, members, { ifcClass }));
            inner.append(leaf);
        }
        item.append(inner);
        list.append(item);
    }
    $('tree').replaceChildren(list);
}

function listDiagnostics(diagnostics) {
    const items = diagnostics.slice(0, 500).map((d) => {
        const item = document.createElement('li');
        item.textContent = `line ${d.line}, #${d.entityId}: ${d.message}`;
        return item;
    });
    if (diagnostics.length > items.length) {
        const more = document.createElement('li');
        more.textContent = `… and ${diagnostics.length - items.length} more`;
        items.push(more);
    }
    $('diagnostics').replaceChildren(...items);
    $('diagnostics-count').textContent = String(diagnostics.length);
}

function text(tag, content, className) {
    const element = document.createElement(tag);
    element.textContent = content;
    if (className) {
        element.className = className;
    }
    return element;
}

function formatValue(value) {
    if (value === null) {
        return '—';
    }
    return typeof value === 'number' ? String(Math.round(value * 1e6) / 1e6) : String(value);
}

function select(index) {
    state.selected = index;
    view.select(index);
    const info = $('info');
    if (index < 0 || !state.data) {
        info.replaceChildren(text('p', 'Click a product to see what it is.', 'hint'));
        return;
    }
    const product = state.data.products[index];
    const table = document.createElement('dl');
    for (const [key, value] of [['GlobalId', product.globalId], ['Class', product.ifcClass], ['Name', product.name],
                                ['ObjectType', product.objectType], ['Express id', `#${product.expressId}`]]) {
        table.append(text('dt', key), text('dd', value, key === 'GlobalId' ? 'global-id' : ''));
    }
    const parts = [table];
    for (const setIndex of product.propertySets) {
        const set = state.data.propertySets[setIndex];
        const details = document.createElement('details');
        details.open = true;
        details.append(text('summary', set.name));
        const rows = document.createElement('dl');
        for (const property of set.properties) {
            rows.append(text('dt', property.name), text('dd', property.values.map(formatValue).join(', ')));
        }
        details.append(rows);
        parts.push(details);
    }
    info.replaceChildren(...parts);
}

// A click (not a drag of the orbit) picks.
let downAt = null;
$('view').addEventListener('pointerdown', (event) => { downAt = [event.clientX, event.clientY]; });
$('view').addEventListener('pointerup', (event) => {
    if (!downAt || Math.hypot(event.clientX - downAt[0], event.clientY - downAt[1]) > 4) {
        return;
    }
    const rect = $('view').getBoundingClientRect();
    select(view.pick(event.clientX - rect.left, event.clientY - rect.top));
});

$('file').addEventListener('change', () => {
    const file = $('file').files[0];
    if (file) {
        openFile(file);
    }
    $('file').value = '';
});
$('cancel').addEventListener('click', cancel);
$('fit').addEventListener('click', () => view.fit());
for (const type of ['dragenter', 'dragover']) {
    document.addEventListener(type, (event) => {
        event.preventDefault();
        document.body.classList.add('dropping');
    });
}
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    const file = event.dataTransfer?.files?.[0];
    if (file) {
        openFile(file);
    }
});

// For scripts: the state, and where a product shows on the canvas.
window.zetdraw = {
    state,
    threads,
    // Frames a second of the model orbited (ModelView.framesPerSecond).
    framesPerSecond: (frames) => view.framesPerSecond(frames),
    // A canvas pixel where product `globalId` is the first thing hit, scanning a grid; null when none.
    pixelOf(globalId, step = 6) {
        if (!state.data) {
            return null;
        }
        const index = state.data.products.findIndex((p) => p.globalId === globalId);
        const canvas = $('view');
        for (let y = step / 2; y < canvas.clientHeight; y += step) {
            for (let x = step / 2; x < canvas.clientWidth; x += step) {
                if (view.pick(x, y) === index) {
                    const rect = canvas.getBoundingClientRect();
                    return { x: rect.left + x, y: rect.top + y };
                }
            }
        }
        return null;
    },
};
select(-1);
setStatus('idle', 'Pick or drop an IFC file.');

// ?file=models/x.ifc opens a file the server has (scripts/demo.sh --web model.ifc); only one of this origin.
const asked = new URLSearchParams(location.search).get('file');
if (asked) {
    const url = new URL(asked, location.href);
    if (url.origin === location.origin) {
        fetch(url).then((response) => {
            if (!response.ok) {
                throw new Error(`${response.status} ${response.statusText}`);
            }
            return response.arrayBuffer();
        }).then((buffer) => openBytes(new Uint8Array(buffer), decodeURIComponent(url.pathname.split('/').pop())),
                (error) => failed({ status: 'unreadable', message: `${asked}: ${error.message}` }));
    }
}
