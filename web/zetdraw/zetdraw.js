// ZetDraw for JavaScript: an IFC file's bytes into a scene (meshes, instances, materials, products with their
// identity and place in the building, property sets, diagnostics), converted by the scene library built for
// WebAssembly. See zetdraw.d.ts for every name.
import createZetDrawModule from './zetdraw-wasm.js';

let modulePromise = null;

/** The WebAssembly module, made once per page or worker; `moduleOptions` go to emscripten's factory. */
export function loadModule(moduleOptions = {}) {
    if (!modulePromise) {
        modulePromise = createZetDrawModule(moduleOptions);
    }
    return modulePromise;
}

/** Why a conversion ended without a scene: status, message, stage, and for malformed text line, entityId, reason. */
export class ZetDrawError extends Error {
    constructor(outcome) {
        super(outcome.message || outcome.status);
        this.name = 'ZetDrawError';
        Object.assign(this, outcome);
    }
}

/** A converted scene. Its typed arrays view the WebAssembly memory: valid until delete() or the next open(). */
export class Scene {
    constructor(module, converted) {
        this._converted = converted;
        Object.assign(this, converted.summary());
        this.products = converted.products();
        this.materials = converted.materials();
        this.propertySets = converted.propertySets();
        this.diagnostics = converted.diagnostics();
        this.instances = converted.instances();
        this.meshes = [];
        const count = converted.meshCount();
        for (let i = 0; i < count; ++i) {
            this.meshes.push(converted.mesh(i));
        }
    }

    /** Frees the scene's memory; its typed arrays must not be used after. */
    delete() {
        if (this._converted) {
            this._converted.delete();
            this._converted = null;
        }
    }
}

/**
 * Converts the bytes of an IFC file (Uint8Array or ArrayBuffer). Options: threads (default 1), exclude (class
 * names left out, with their subtypes; absent: openings, voiding features and spaces), include (only these
 * classes), properties (default true), memoryBudgetBytes, onProgress(stage, done, total) (answer false to cancel).
 * Resolves to a Scene; rejects with a ZetDrawError for a file that cannot be converted or a cancelled one.
 */
export async function open(bytes, options = {}) {
    const module = await loadModule();
    const input = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const address = module._malloc(Math.max(1, input.length));
    if (!address) {
        throw new ZetDrawError({ status: 'outOfMemory', message: `no memory for the file's ${input.length} bytes`,
                                 stage: 'reading' });
    }
    let converted;
    try {
        module.HEAPU8.set(input, address);
        converted = module.convert(address, input.length, {
            threads: options.threads ?? 1,
            exclude: options.exclude,
            include: options.include,
            properties: options.properties ?? true,
            memoryBudgetBytes: options.memoryBudgetBytes,
            onProgress: options.onProgress,
        });
    } finally {
        module._free(address);
    }
    if (!converted.ok()) {
        const outcome = converted.outcome();
        converted.delete();
        throw new ZetDrawError(outcome);
    }
    return new Scene(module, converted);
}

export default { open, loadModule, Scene, ZetDrawError };
