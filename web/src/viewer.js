// The model in three.js: meshes used by several instances as InstancedMesh, the rest as plain meshes, translucent
// materials for glass; picking, highlighting, visibility per product, framing.
import * as THREE from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';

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
            if (object.geometry && !object.userData.sharedGeometry) {
                object.geometry.dispose();
            }
        }
        for (const material of this.materials ?? []) {
            material.dispose();
        }
        this.materials = [];
        this.data = null;
        this.hidden = new Set();
        this.render();
    }

    // The converted scene (as the worker posts it) into three.js objects.
    show(data) {
        this.clear();
        this.data = data;
        const { meshes, instances } = data;
        const count = instances.product.length;
        const geometries = meshes.map((mesh) => (mesh && mesh.positions ? this.geometryOf(mesh) : null));
        // Instances grouped by mesh and material: a group of several is one InstancedMesh.
        const groups = new Map();
        for (let i = 0; i < count; ++i) {
            if (instances.status[i] !== 0 || !geometries[instances.mesh[i]]) {
                continue;
            }
            const key = instances.mesh[i] * 65536 + instances.material[i];
            let group = groups.get(key);
            if (!group) {
                group = [];
                groups.set(key, group);
            }
            group.push(i);
        }
        const materialCache = new Map();
        const matrix = new THREE.Matrix4();
        this.objectsOfProduct = new Map();
        for (const group of groups.values()) {
            const first = group[0];
            const geometry = geometries[instances.mesh[first]];
            const material = this.materialOf(instances.material[first], geometry.hasAttribute('color'), materialCache);
            let object;
            if (group.length > 1) {
                object = new THREE.InstancedMesh(geometry, material, group.length);
                group.forEach((instance, slot) => {
                    matrix.fromArray(instances.matrices, instance * 16);
                    object.setMatrixAt(slot, matrix);
                });
                object.instanceMatrix.needsUpdate = true;
                object.computeBoundingSphere();
            } else {
                object = new THREE.Mesh(geometry, material);
                object.matrixAutoUpdate = false;
                object.matrix.fromArray(instances.matrices, first * 16);
                object.matrixWorldNeedsUpdate = true;
            }
            object.userData.instances = group;
            object.userData.sharedGeometry = false;
            object.renderOrder = material.transparent ? 1 : 0;
            this.model.add(object);
            for (const instance of group) {
                const product = instances.product[instance];
                if (!this.objectsOfProduct.has(product)) {
                    this.objectsOfProduct.set(product, []);
                }
                this.objectsOfProduct.get(product).push(object);
            }
        }
        this.model.updateMatrixWorld(true);
        this.fit();
    }

    geometryOf(mesh) {
        const geometry = new THREE.BufferGeometry();
        geometry.setAttribute('position', new THREE.BufferAttribute(mesh.positions, 3));
        if (mesh.normals && mesh.normals.length === mesh.positions.length) {
            geometry.setAttribute('normal', new THREE.BufferAttribute(mesh.normals, 3));
        } else {
            geometry.computeVertexNormals();
        }
        if (mesh.colors && mesh.colors.length === (mesh.positions.length / 3) * 4) {
            geometry.setAttribute('color', new THREE.BufferAttribute(mesh.colors, 4));
        }
        geometry.setIndex(new THREE.BufferAttribute(mesh.triangles, 1));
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
            if (!object.visible) {
                continue;
            }
            const part = new THREE.Box3();
            if (object.isInstancedMesh) {
                object.computeBoundingBox();
                part.copy(object.boundingBox).applyMatrix4(object.matrixWorld);
            } else {
                part.setFromObject(object);
            }
            box.union(part);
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
        this.controls.update();
        this.render();
    }

    // Hides or shows products (indices in data.products): an instanced mesh moves hidden instances to a zero scale.
    setHidden(products, hidden) {
        for (const product of products) {
            if (hidden) {
                this.hidden.add(product);
            } else {
                this.hidden.delete(product);
            }
        }
        const touched = new Set();
        for (const product of products) {
            for (const object of this.objectsOfProduct.get(product) ?? []) {
                touched.add(object);
            }
        }
        const { instances } = this.data;
        const matrix = new THREE.Matrix4();
        const zero = new THREE.Matrix4().makeScale(0, 0, 0);
        for (const object of touched) {
            const group = object.userData.instances;
            if (object.isInstancedMesh) {
                group.forEach((instance, slot) => {
                    const isHidden = this.hidden.has(instances.product[instance]);
                    object.setMatrixAt(slot, isHidden ? zero : matrix.fromArray(instances.matrices, instance * 16));
                });
                object.instanceMatrix.needsUpdate = true;
                object.computeBoundingSphere();
                object.visible = group.some((instance) => !this.hidden.has(instances.product[instance]));
            } else {
                object.visible = !this.hidden.has(instances.product[group[0]]);
            }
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
            const group = hit.object.userData.instances;
            const instance = hit.object.isInstancedMesh ? group[hit.instanceId] : group[0];
            const product = this.data.instances.product[instance];
            if (!this.hidden.has(product)) {
                return product;
            }
        }
        return -1;
    }

    // Draws product `index` (or none, for -1) over itself in the highlight colour.
    select(index) {
        for (const object of [...this.highlight.children]) {
            this.highlight.remove(object);
        }
        if (index >= 0 && this.data) {
            const { instances } = this.data;
            for (const object of this.objectsOfProduct.get(index) ?? []) {
                object.userData.instances.forEach((instance) => {
                    if (instances.product[instance] !== index) {
                        return;
                    }
                    const overlay = new THREE.Mesh(object.geometry, this.highlightMaterial);
                    overlay.userData.sharedGeometry = true;
                    overlay.matrixAutoUpdate = false;
                    overlay.matrix.fromArray(instances.matrices, instance * 16);
                    overlay.renderOrder = 2;
                    this.highlight.add(overlay);
                });
            }
        }
        this.highlight.updateMatrixWorld(true);
        this.render();
    }
}
