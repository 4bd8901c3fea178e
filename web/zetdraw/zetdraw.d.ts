// Declarations of zetdraw.js.

/** The conversion's stages, in order. */
export type Stage = 'reading' | 'parsing' | 'extracting' | 'preparing' | 'placing';

export interface OpenOptions {
    /** Threads for the independent work (1 by default; a build without threads runs everything on one). */
    threads?: number;
    /** IFC classes left out with their subtypes, any case; absent: IfcOpeningElement, IfcVoidingFeature, IfcSpace. */
    exclude?: string[];
    /** When given, only products of these classes (and subtypes). */
    include?: string[];
    /** Read property sets and quantities (default true). */
    properties?: boolean;
    /** Most bytes the conversion may hold; past it the conversion ends with status overMemoryBudget. */
    memoryBudgetBytes?: number;
    /** Told how far each stage has come (bytes, instances, face sets or items); answering false cancels. */
    onProgress?: (stage: Stage, done: number, total: number) => boolean | void;
}

/** One face set made ready: lists in its own coordinates, as views of the WebAssembly memory. */
export interface Mesh {
    /** What it was made of: "IFCEXTRUDEDAREASOLID #12". */
    source: string;
    /** What was repaired or left out. */
    notes: string[];
    /** x, y, z per vertex; absent when the set gave nothing to draw (so are the other lists). */
    positions?: Float32Array;
    /** Unit normal per vertex, or empty. */
    normals?: Float32Array;
    /** s, t per vertex, or empty. */
    texCoords?: Float32Array;
    /** RGBA per vertex (in place of the material's colour), or empty. */
    colors?: Float32Array;
    /** Three vertex indices per triangle, counter-clockwise seen from the front. */
    triangles?: Uint32Array;
}

/** Every item of every product, as columns: instance i is (product[i], mesh[i], material[i], status[i]). */
export interface Instances {
    product: Uint32Array;
    mesh: Uint32Array;
    material: Uint32Array;
    /** 0 drawn, 1 nothing to draw, 2 not placeable. */
    status: Uint8Array;
    /** 16 numbers per instance: mesh coordinates to world metres, column after column (three.js's Matrix4.fromArray). */
    matrices: Float64Array;
}

export interface Product {
    /** The number of its instance in the file (#1234). */
    expressId: number;
    /** Entity name, upper case: "IFCWALL". */
    ifcClass: string;
    /** As the file gives it; empty when absent. */
    globalId: string;
    name: string;
    objectType: string;
    /** Index of the object it hangs under (its whole, its spatial container, else the project); null for the top. */
    parent: number | null;
    isType: boolean;
    /** Its instances are [firstInstance, firstInstance + instanceCount). */
    firstInstance: number;
    instanceCount: number;
    /** Indices in Scene.propertySets. */
    propertySets: number[];
}

export interface Material {
    color: [number, number, number];
    /** 1 is opaque. */
    opacity: number;
    metallic: number;
    roughness: number;
    doubleSided: boolean;
    name: string;
}

export interface Property {
    kind: 'single' | 'enumerated' | 'list' | 'quantity' | 'bounded' | 'table' | 'reference' | 'complex';
    name: string;
    /** "IFCLABEL", ...; for a quantity its entity, "IFCQUANTITYLENGTH". */
    valueType: string;
    values: (string | number | boolean | null)[];
}

export interface PropertySet {
    expressId: number;
    globalId: string;
    name: string;
    quantities: boolean;
    properties: Property[];
}

export interface Diagnostic {
    entityId: number;
    line: number;
    message: string;
}

export declare class Scene {
    schema: string;
    lengthUnitInMetres: number;
    lengthUnitName: string;
    /** Metres added to every matrix to bring a far model near the origin. */
    originShift: [number, number, number];
    georeference?: { eastings: number; northings: number; orthogonalHeight: number; xAxisAbscissa: number;
                     xAxisOrdinate: number; scale: number; crsName: string };
    counts: { bytes: number; productsWithGeometry: number; items: number; faceSets: number; drawnInstances: number;
              triangles: number; vertices: number };
    /** Milliseconds per stage. */
    times: { parse: number; extract: number; prepare: number; place: number };
    skippedItemTypes: Record<string, number>;
    leftOutByClass: Record<string, number>;
    meshes: Mesh[];
    instances: Instances;
    products: Product[];
    materials: Material[];
    propertySets: PropertySet[];
    diagnostics: Diagnostic[];
    /** Frees its memory; its typed arrays are invalid after, and so after the next open(), which may grow memory. */
    delete(): void;
}

/** Why a conversion gave no scene. */
export declare class ZetDrawError extends Error {
    status: 'unreadable' | 'malformed' | 'cancelled' | 'overMemoryBudget' | 'outOfMemory';
    stage: Stage;
    /** For malformed text: the line, the entity instance, the reason and the entity's type as the text spells it. */
    line?: number;
    entityId?: number;
    reason?: string;
    entityType?: string;
}

/** The WebAssembly module, made once; `moduleOptions` go to emscripten's factory (locateFile, ...). */
export declare function loadModule(moduleOptions?: object): Promise<unknown>;

/** Converts an IFC file's bytes; rejects with ZetDrawError when it cannot, or when onProgress cancelled. */
export declare function open(bytes: Uint8Array | ArrayBuffer, options?: OpenOptions): Promise<Scene>;

declare const ZetDraw: { open: typeof open; loadModule: typeof loadModule; Scene: typeof Scene;
                         ZetDrawError: typeof ZetDrawError };
export default ZetDraw;
