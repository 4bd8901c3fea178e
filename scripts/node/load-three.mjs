// Loads .glb files with three.js's GLTFLoader (and its MeshoptDecoder) in node, as a web viewer would, and prints
// per file what it drew: `FILE: M meshes, I instances, T triangles, area A, volume V, box [x y z] [x y z]` (world
// space, metres, glTF's y up; the volume as the faces face when drawn: three.js turns the winding for an object
// whose matrix mirrors, not for a mirroring instance, so that faces drawn inside out take volume away). Exits with 1
// when a file does not load.
//
//   node scripts/node/load-three.mjs FILE.glb...
//   node scripts/node/load-three.mjs --same A.glb B.glb   the same triangles: count, area, volume and box (within
//                                                         0.2 mm)
//
// Textures need a DOM to decode; they are left out (the geometry is what is checked), so images load as nothing.
import fs from 'node:fs';
import * as THREE from 'three';
import {GLTFLoader} from 'three/examples/jsm/loaders/GLTFLoader.js';
import {MeshoptDecoder} from 'three/examples/jsm/libs/meshopt_decoder.module.js';

// The loader hands embedded images to the browser through self.URL; node has URL and Blob, but no `self`.
globalThis.self ??= globalThis;

// No images in node: every texture loads as an empty one.
class NoImageLoader extends THREE.Loader {
  load(url, onLoad) {
    const texture = new THREE.Texture();
    queueMicrotask(() => onLoad && onLoad(texture));
    return texture;
  }
}

function parse(bytes) {
  const loader = new GLTFLoader();
  loader.setMeshoptDecoder(MeshoptDecoder);
  loader.register((parser) => {
    parser.textureLoader = new NoImageLoader();
    return {name: 'zetdraw-no-images'};
  });
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return new Promise((resolve, reject) => loader.parse(buffer, '', resolve, reject));
}

function count(gltf) {
  let meshes = 0;
  let instances = 0;
  let triangles = 0;
  let area = 0;
  let volume = 0;
  const box = new THREE.Box3();
  const a = new THREE.Vector3();
  const b = new THREE.Vector3();
  const c = new THREE.Vector3();
  const instance = new THREE.Matrix4();
  const world = new THREE.Matrix4();
  gltf.scene.updateMatrixWorld(true);
  gltf.scene.traverse((object) => {
    if (!object.isMesh) {
      return;
    }
    const geometry = object.geometry;
    const position = geometry.attributes.position; // dequantized by three as the GPU would
    const index = geometry.index;
    const drawn = index ? index.count : position.count;
    const copies = object.isInstancedMesh ? object.count : 1;
    meshes += 1;
    instances += copies;
    triangles += (drawn / 3) * copies;
    const facing = object.matrixWorld.determinant() < 0 ? -1 : 1;
    for (let i = 0; i < copies; ++i) {
      world.copy(object.matrixWorld);
      if (object.isInstancedMesh) {
        object.getMatrixAt(i, instance);
        world.multiply(instance);
      }
      for (let t = 0; t + 2 < drawn; t += 3) {
        const corner = (v, k) => v.fromBufferAttribute(position, index ? index.getX(t + k) : t + k).applyMatrix4(world);
        corner(a, 0);
        corner(b, 1);
        corner(c, 2);
        box.expandByPoint(a).expandByPoint(b).expandByPoint(c);
        area += b.clone().sub(a).cross(c.clone().sub(a)).length() / 2;
        volume += (facing * a.dot(b.clone().cross(c))) / 6;
      }
    }
  });
  return {meshes, instances, triangles, area, volume, box};
}

const shown = (v) => `[${v.x.toFixed(4)} ${v.y.toFixed(4)} ${v.z.toFixed(4)}]`;

let failed = 0;
await MeshoptDecoder.ready;
const same = process.argv[2] === '--same';
const found = [];
for (const file of process.argv.slice(same ? 3 : 2)) {
  try {
    const drawn = count(await parse(fs.readFileSync(file)));
    found.push(drawn);
    console.log(`${file}: ${drawn.meshes} meshes, ${drawn.instances} instances, ${drawn.triangles} triangles, ` +
                `area ${drawn.area.toFixed(6)}, volume ${drawn.volume.toFixed(6)}, box ${shown(drawn.box.min)} ${shown(drawn.box.max)}`);
  } catch (e) {
    console.log(`${file}: does not load: ${e && e.message ? e.message : e}`);
    failed = 1;
  }
}
if (same && !failed) {
  const [x, y] = found;
  const near = (p, q) => Math.abs(p - q) <= 2e-4 + 1e-6 * Math.abs(p);
  const boxes = ['x', 'y', 'z'].every((k) => near(x.box.min[k], y.box.min[k]) && near(x.box.max[k], y.box.max[k]));
  // The area moves by at most the perimeter times the shift of the corners, the volume by the area times it.
  const volumes = Math.abs(x.volume - y.volume) <= 1e-3 * Math.abs(x.volume) + 2e-4 * x.area + 1e-9;
  if (x.triangles !== y.triangles || Math.abs(x.area - y.area) > 1e-3 * x.area + 1e-6 || !volumes || !boxes) {
    console.log('not the same triangles');
    failed = 1;
  }
}
process.exit(failed);
