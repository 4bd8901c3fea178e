// Loads .glb files with three.js's GLTFLoader (and its MeshoptDecoder) in node, as a web viewer would, and prints
// per file what it drew: `FILE: M meshes, I instances, T triangles`. Exits with 1 when a file does not load.
//
//   node scripts/node/load-three.mjs FILE.glb...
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
  gltf.scene.traverse((object) => {
    if (!object.isMesh) {
      return;
    }
    const geometry = object.geometry;
    const drawn = geometry.index ? geometry.index.count : geometry.attributes.position.count;
    const copies = object.isInstancedMesh ? object.count : 1;
    meshes += 1;
    instances += copies;
    triangles += (drawn / 3) * copies;
  });
  return {meshes, instances, triangles};
}

let failed = 0;
await MeshoptDecoder.ready;
for (const file of process.argv.slice(2)) {
  try {
    const {meshes, instances, triangles} = count(await parse(fs.readFileSync(file)));
    console.log(`${file}: ${meshes} meshes, ${instances} instances, ${triangles} triangles`);
  } catch (e) {
    console.log(`${file}: does not load: ${e && e.message ? e.message : e}`);
    failed = 1;
  }
}
process.exit(failed);
