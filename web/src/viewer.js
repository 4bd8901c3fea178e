// The model in three.js: meshes used by several instances as InstancedMesh, the rest merged per material into a few
// large meshes; translucent materials for glass; picking, highlighting, visibility per product, framing.
import * as THREE from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';

// Meshes of at most this many vertices are merged rather than instanced, up to this many merged vertices in all
// (about 24 bytes each: past it, instancing saves the memory).
const MERGED_MESH_VERTICES = 256;
const MERGED_VERTICES = 16_000_000;

export class ModelView {
    constructor(canvas) {
        this.canvas = canvas;
        // preserveDrawingBuffer: the canvas keeps its picture between frames, for screenshots and pixel reads.
        this.renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
        this.renderer.setPixelRatio(window.devicePixelRatio || 1);
        this.scene = new THREE.Scene();
        this.scene.background = new THREE.Color(0xf2f3f5);
        // IFC is Z-up; so is the camera.
        this.camera = new THREE.PerspectiveCamera(45, 1, 0.1, 1e5);
        this.camera.up.set(0, 0, 1);
        this.controls = new OrbitControls(this.camera, canvas);
        this.controls.screenSpacePanning = true;
        this.controls.addEventListener('change', () => this.render());
        this.scene.add(new THREE.HemisphereLight(0xffffff, 0x8090a0, 1.6));
        const sun = new THREE.DirectionalLight(0xffffff, 1.4);
        sun.position.set(0.5, -0.8, 1.2);
        this.scene.add(sun);
        this.scene.add(sun.target);
        this.model = new THREE.Group();
        this.scene.add(this.model);
        this.highlight = new THREE.Group();
        this.scene.add(this.highlight);
        this.highlightMaterial = new THREE.MeshBasicMaterial({ color: 0xff7a00, polygonOffset: true,
                                                               polygonOffsetFactor: -1, polygonOffsetUnits: -4,
                                                               side: THREE.DoubleSide });
        this.raycaster = new THREE.Raycaster();
        this.data = null;
        this.hidden = new Set();
        new ResizeObserver(() => this.resize()).observe(canvas);
        this.resize();
    }

    resize() {
        const width = this.canvas.clientWidth || 1;
        const height = this.canvas.clientHeight || 1;
        this.renderer.setSize(width, height, false);
        this.camera.aspect = width / height;
        this.camera.updateProjectionMatrix();
        this.render();
    }

    render() {
        this.renderer.render(this.scene, this.camera);
    }

    // Frames a second while orbiting once around the target in `frames` steps, each frame drawn to its end (a pixel
    // read waits for it); the view is put back after. For measurements (the benchmark), not the page itself.
    framesPerSecond(frames = 36) {
        const gl = this.renderer.getContext();
        const pixel = new Uint8Array(4);
        const start = this.camera.position.clone();
        const target = this.controls.target;
        const up = new THREE.Vector3(0, 0, 1);
        const offset = new THREE.Vector3();
        const started = performance.now();
        for (let i = 1; i <= frames; ++i) {
            offset.copy(start).sub(target).applyAxisAngle(up, (2 * Math.PI * i) / frames);
            this.camera.position.copy(target).add(offset);
            this.camera.lookAt(target);
            this.render();
            gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        }
        const seconds = (performance.now() - started) / 1000;
        this.camera.position.copy(start);
        this.camera.lookAt(target);
        this.render();
        return frames / seconds;
    }

    clear() {
        for (const object of [...this.model.children, ...this.highlight.children]) {
            object.parent.remove(object);
            if (object.userData.ownGeometry) {
                object.geometry.dispose();
            }
            object.dispose?.();
        }
        for (const geometry of this.geometries ?? []) {
            geometry?.dispose();
        }
        for (const material of this.materials ?? []) {
            material.dispose();
        }
        this.geometries = [];
        this.materials = [];
        this.data = null;
        this.hidden = new Set();
        this.render();
    }

    // The converted scene (as the worker posts it) into three.js objects: the instances of a mesh used more than
    // once as one InstancedMesh; meshes used once merged, per material, into few large geometries (thousands of
    // small meshes are thousands of draw calls a frame). Lists are typed arrays, not one object per instance.
    show(data) {
        this.clear();
        this.data = data;
        const { meshes, instances } = data;
        const count = instances.product.length;
        this.geometries = new Array(meshes.length).fill(null);
        const drawable = (i) => instances.status[i] === 0 && meshes[instances.mesh[i]]?.positions;
        // Instances grouped by (mesh, material), by counting: one slot list per group.
        const groupOf = new Int32Array(count).fill(-1);
        const keys = new Map();
        const sizes = [];
        for (let i = 0; i < count; ++i) {
            if (!drawable(i)) {
                continue;
            }
            const key = instances.mesh[i] * 65536 + instances.material[i];
            let group = keys.get(key);
            if (group === undefined) {
                group = sizes.length;
                keys.set(key, group);
                sizes.push(0);
            }
            groupOf[i] = group;
            ++sizes[group];
        }
        const members = sizes.map((size) => new Uint32Array(size));
        const filled = new Uint32Array(sizes.length);
        for (let i = 0; i < count; ++i) {
            if (groupOf[i] >= 0) {
                members[groupOf[i]][filled[groupOf[i]]++] = i;
            }
        }
        const materialCache = new Map();
        this.objectsOfProduct = new Map();
        const singles = new Map(); // material key -> instances to merge
        let baked = 0;
        for (const group of members) {
            const first = group[0];
            const meshIndex = instances.mesh[first];
            const vertexColors = this.hasColors(meshes[meshIndex]);
            const material = this.materialOf(instances.material[first], vertexColors, materialCache);
            // Instances of a small mesh are merged too: a renderer draws each instance at a fixed cost (the software
            // one at tens of microseconds), which for a few triangles outweighs the triangles many times over.
            const vertices = meshes[meshIndex].positions.length / 3;
            const bake = group.length === 1 ||
                         (vertices <= MERGED_MESH_VERTICES && baked + vertices * group.length <= MERGED_VERTICES);
            if (bake) {
                baked += vertices * group.length;
                const key = instances.material[first] * 2 + (vertexColors ? 1 : 0);
                if (!singles.has(key)) {
                    singles.set(key, { material, list: [] });
                }
                const list = singles.get(key).list;
                for (const instance of group) {
                    list.push(instance);
                }
                continue;
            }
            const object = new THREE.InstancedMesh(this.geometryOfMesh(meshIndex), material, group.length);
            const target = object.instanceMatrix.array;
            for (let slot = 0; slot < group.length; ++slot) {
                const from = group[slot] * 16;
                for (let k = 0; k < 16; ++k) {
                    target[slot * 16 + k] = instances.matrices[from + k];
                }
            }
            object.instanceMatrix.needsUpdate = true;
            object.computeBoundingSphere();
            object.computeBoundingBox();
            this.addObject(object, group);
        }
        for (const { material, list } of singles.values()) {
            for (const chunk of this.chunks(list)) {
                this.addObject(this.mergedMesh(chunk, material), Uint32Array.from(chunk));
            }
        }
        this.model.updateMatrixWorld(true);
        this.fit();
    }

    addObject(object, group) {
        object.userData.instances = group;
        object.renderOrder = object.material.transparent ? 1 : 0;
        object.matrixAutoUpdate = false;
        this.model.add(object);
        const products = this.data.instances.product;
        for (let i = 0; i < group.length; ++i) {
            const product = products[group[i]];
            let list = this.objectsOfProduct.get(product);
            if (!list) {
                list = [];
                this.objectsOfProduct.set(product, list);
            }
            if (list[list.length - 1] !== object) {
                list.push(object);
            }
        }
    }

    hasColors(mesh) {
        return !!(mesh.colors && mesh.colors.length === (mesh.positions.length / 3) * 4);
    }

    // Instances split where a merged geometry would pass about 60,000 vertices: parts small enough that culling
    // and picking skip most of them by their bounding spheres.
    chunks(list) {
        const { meshes, instances } = this.data;
        const out = [];
        let chunk = [];
        let vertices = 0;
        for (const instance of list) {
            const n = meshes[instances.mesh[instance]].positions.length / 3;
            if (chunk.length > 0 && vertices + n > 60000) {
                out.push(chunk);
                chunk = [];
                vertices = 0;
            }
            chunk.push(instance);
            vertices += n;
        }
        if (chunk.length > 0) {
            out.push(chunk);
        }
        return out;
    }

    // Meshes drawn once, placed by their matrices into one geometry; triangleInstance maps its triangles back.
    mergedMesh(chunk, material) {
        const { meshes, instances } = this.data;
        let vertexCount = 0;
        let indexCount = 0;
        for (const instance of chunk) {
            const mesh = meshes[instances.mesh[instance]];
            vertexCount += mesh.positions.length / 3;
            indexCount += mesh.triangles.length;
        }
        const positions = new Float32Array(vertexCount * 3);
        const normals = new Float32Array(vertexCount * 3);
        const colors = material.vertexColors ? new Float32Array(vertexCount * 4) : null;
        const index = new Uint32Array(indexCount);
        const triangleInstance = new Uint32Array(indexCount / 3);
        // Of each instance: its first index, index count, first vertex and vertex count.
        const ranges = new Uint32Array(chunk.length * 4);
        const matrix = new THREE.Matrix4();
        const normalMatrix = new THREE.Matrix3();
        const v = new THREE.Vector3();
        let vertex = 0;
        let at = 0;
        chunk.forEach((instance, slot) => {
            const mesh = meshes[instances.mesh[instance]];
            matrix.fromArray(instances.matrices, instance * 16);
            normalMatrix.getNormalMatrix(matrix);
            const n = mesh.positions.length / 3;
            const meshNormals = mesh.normals && mesh.normals.length === mesh.positions.length
                ? mesh.normals : this.geometryOfMesh(instances.mesh[instance]).attributes.normal.array;
            for (let k = 0; k < n; ++k) {
                v.fromArray(mesh.positions, k * 3).applyMatrix4(matrix).toArray(positions, (vertex + k) * 3);
                v.fromArray(meshNormals, k * 3).applyMatrix3(normalMatrix).normalize().toArray(normals, (vertex + k) * 3);
            }
            if (colors) {
                colors.set(mesh.colors, vertex * 4);
            }
            ranges.set([at, mesh.triangles.length, vertex, n], slot * 4);
            for (let k = 0; k < mesh.triangles.length; ++k) {
                index[at + k] = mesh.triangles[k] + vertex;
            }
            triangleInstance.fill(instance, at / 3, (at + mesh.triangles.length) / 3);
            at += mesh.triangles.length;
            vertex += n;
        });
        const geometry = new THREE.BufferGeometry();
        geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
        geometry.setAttribute('normal', new THREE.BufferAttribute(normals, 3));
        if (colors) {
            geometry.setAttribute('color', new THREE.BufferAttribute(colors, 4));
        }
        // The drawn index is a copy: hiding rewrites its start from `index` and draws that much.
        geometry.setIndex(new THREE.BufferAttribute(index.slice(), 1));
        geometry.computeBoundingSphere();
        geometry.computeBoundingBox();
        const object = new THREE.Mesh(geometry, material);
        object.userData.ownGeometry = true;
        object.userData.merged = { index, triangleInstance, ranges, shownTriangles: triangleInstance };
        return object;
    }

    // The geometry of mesh `index` in its own coordinates, made once (instanced meshes, highlights).
    geometryOfMesh(index) {
        if (!this.geometries[index]) {
            this.geometries[index] = this.geometryOf(this.data.meshes[index]);
        }
        return this.geometries[index];
    }

    geometryOf(mesh) {
        const geometry = new THREE.BufferGeometry();
        geometry.setAttribute('position', new THREE.BufferAttribute(mesh.positions, 3));
        // The index first: normals computed without it would be of unrelated vertex triples.
        geometry.setIndex(new THREE.BufferAttribute(mesh.triangles, 1));
        if (mesh.normals && mesh.normals.length === mesh.positions.length) {
            geometry.setAttribute('normal', new THREE.BufferAttribute(mesh.normals, 3));
        } else {
            geometry.computeVertexNormals();
        }
        if (mesh.colors && mesh.colors.length === (mesh.positions.length / 3) * 4) {
            geometry.setAttribute('color', new THREE.BufferAttribute(mesh.colors, 4));
        }
        geometry.computeBoundingSphere();
        return geometry;
    }

    // Glass and other translucent materials blend, are seen from both sides and write no depth.
    materialOf(index, vertexColors, cache) {
        const key = index * 2 + (vertexColors ? 1 : 0);
        if (cache.has(key)) {
            return cache.get(key);
        }
        const source = this.data.materials[index] ?? { color: [0.6, 0.6, 0.6], opacity: 1, metallic: 0,
                                                        roughness: 0.85, doubleSided: false };
        const translucent = source.opacity < 1;
        const material = new THREE.MeshStandardMaterial({
            color: vertexColors ? 0xffffff : new THREE.Color().setRGB(...source.color, THREE.SRGBColorSpace),
            opacity: source.opacity,
            transparent: translucent,
            depthWrite: !translucent,
            metalness: source.metallic,
            roughness: source.roughness,
            vertexColors,
            side: source.doubleSided || translucent ? THREE.DoubleSide : THREE.FrontSide,
        });
        cache.set(key, material);
        this.materials.push(material);
        return material;
    }

    // The camera looks at the whole model from the south-east, above it: the usual three-quarter view.
    fit() {
        const box = new THREE.Box3();
        for (const object of this.model.children) {
            if (object.visible) {
                box.union(object.isInstancedMesh ? object.boundingBox : object.geometry.boundingBox);
            }
        }
        if (box.isEmpty()) {
            box.set(new THREE.Vector3(-1, -1, -1), new THREE.Vector3(1, 1, 1));
        }
        const sphere = box.getBoundingSphere(new THREE.Sphere());
        const radius = Math.max(sphere.radius, 0.01);
        const fov = THREE.MathUtils.degToRad(this.camera.fov);
        const distance = radius / Math.sin(Math.min(fov, fov * this.camera.aspect) / 2);
        const direction = new THREE.Vector3(1, -1, 0.8).normalize();
        this.camera.position.copy(sphere.center).addScaledVector(direction, distance);
        this.camera.near = Math.max(distance / 1000, 0.01);
        this.camera.far = distance * 10 + radius * 2;
        this.camera.updateProjectionMatrix();
        this.controls.target.copy(sphere.center);
        // The controls draw when the view changed; else it is drawn here, once.
        if (!this.controls.update()) {
            this.render();
        }
    }

    // Hides or shows products (indices in data.products): an instanced mesh moves hidden instances to a zero scale,
    // a merged one draws only the triangles of shown instances.
    setHidden(products, hidden) {
        const touched = new Set();
        for (const product of products) {
            if (hidden) {
                this.hidden.add(product);
            } else {
                this.hidden.delete(product);
            }
            for (const object of this.objectsOfProduct.get(product) ?? []) {
                touched.add(object);
            }
        }
        const { instances } = this.data;
        const isHidden = (instance) => this.hidden.has(instances.product[instance]);
        for (const object of touched) {
            const group = object.userData.instances;
            let shown = 0;
            if (object.isInstancedMesh) {
                const target = object.instanceMatrix.array;
                group.forEach((instance, slot) => {
                    if (isHidden(instance)) {
                        target.fill(0, slot * 16, slot * 16 + 16);
                        target[slot * 16 + 15] = 1;
                    } else {
                        ++shown;
                        for (let k = 0; k < 16; ++k) {
                            target[slot * 16 + k] = instances.matrices[instance * 16 + k];
                        }
                    }
                });
                object.instanceMatrix.needsUpdate = true;
            } else {
                const { index, ranges } = object.userData.merged;
                const kept = [];
                let length = 0;
                group.forEach((instance, slot) => {
                    if (!isHidden(instance)) {
                        kept.push(slot);
                        length += ranges[slot * 4 + 1];
                    }
                });
                shown = kept.length;
                const shownIndex = object.geometry.index.array;
                const shownTriangles = new Uint32Array(length / 3);
                let at = 0;
                for (const slot of kept) {
                    const first = ranges[slot * 4];
                    const size = ranges[slot * 4 + 1];
                    shownIndex.set(index.subarray(first, first + size), at);
                    shownTriangles.fill(group[slot], at / 3, (at + size) / 3);
                    at += size;
                }
                object.geometry.index.needsUpdate = true;
                object.geometry.setDrawRange(0, length);
                object.userData.merged.shownTriangles = shownTriangles;
            }
            object.visible = shown > 0;
        }
        this.render();
    }

    // The product under canvas pixel (x, y), or -1.
    pick(x, y) {
        if (!this.data) {
            return -1;
        }
        const pointer = new THREE.Vector2((x / this.canvas.clientWidth) * 2 - 1, -(y / this.canvas.clientHeight) * 2 + 1);
        this.raycaster.setFromCamera(pointer, this.camera);
        const hits = this.raycaster.intersectObjects(this.model.children.filter((o) => o.visible), false);
        for (const hit of hits) {
            const instance = hit.object.isInstancedMesh
                ? hit.object.userData.instances[hit.instanceId]
                : hit.object.userData.merged.shownTriangles[hit.faceIndex];
            const product = this.data.instances.product[instance];
            if (!this.hidden.has(product)) {
                return product;
            }
        }
        return -1;
    }

    // Draws product `index` (or none, for -1) over itself in the highlight colour: one instanced overlay per mesh.
    select(index) {
        for (const object of [...this.highlight.children]) {
            this.highlight.remove(object);
            object.dispose?.();
            if (object.userData.ownGeometry) {
                object.geometry.dispose();
            }
        }
        if (index >= 0 && this.data) {
            const { instances } = this.data;
            const byMesh = new Map();
            for (const object of this.objectsOfProduct.get(index) ?? []) {
                if (!object.isInstancedMesh) {
                    this.highlight.add(this.mergedOverlay(object, index));
                    continue;
                }
                for (const instance of object.userData.instances) {
                    if (instances.product[instance] === index) {
                        const mesh = instances.mesh[instance];
                        if (!byMesh.has(mesh)) {
                            byMesh.set(mesh, []);
                        }
                        byMesh.get(mesh).push(instance);
                    }
                }
            }
            for (const [mesh, list] of byMesh) {
                const overlay = new THREE.InstancedMesh(this.geometryOfMesh(mesh), this.highlightMaterial, list.length);
                list.forEach((instance, slot) => {
                    for (let k = 0; k < 16; ++k) {
                        overlay.instanceMatrix.array[slot * 16 + k] = instances.matrices[instance * 16 + k];
                    }
                });
                overlay.computeBoundingSphere();
                overlay.matrixAutoUpdate = false;
                overlay.renderOrder = 2;
                this.highlight.add(overlay);
            }
        }
        this.highlight.updateMatrixWorld(true);
        this.render();
    }

    // The triangles of `product` in merged mesh `object`: a copy of its instances' vertices (not shared with the
    // merged mesh, so that freeing it later frees nothing the model draws).
    mergedOverlay(object, product) {
        const { index, ranges } = object.userData.merged;
        const source = object.geometry.attributes.position.array;
        const slots = [];
        let vertices = 0;
        let length = 0;
        object.userData.instances.forEach((instance, slot) => {
            if (this.data.instances.product[instance] === product) {
                slots.push(slot);
                length += ranges[slot * 4 + 1];
                vertices += ranges[slot * 4 + 3];
            }
        });
        const positions = new Float32Array(vertices * 3);
        const own = new Uint32Array(length);
        let vertex = 0;
        let at = 0;
        for (const slot of slots) {
            const [first, size, firstVertex, count] = ranges.subarray(slot * 4, slot * 4 + 4);
            positions.set(source.subarray(firstVertex * 3, (firstVertex + count) * 3), vertex * 3);
            for (let k = 0; k < size; ++k) {
                own[at + k] = index[first + k] - firstVertex + vertex;
            }
            at += size;
            vertex += count;
        }
        const geometry = new THREE.BufferGeometry();
        geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
        geometry.setIndex(new THREE.BufferAttribute(own, 1));
        geometry.computeBoundingSphere();
        const overlay = new THREE.Mesh(geometry, this.highlightMaterial);
        overlay.matrixAutoUpdate = false;
        overlay.renderOrder = 2;
        overlay.userData.ownGeometry = true;
        return overlay;
    }
}
