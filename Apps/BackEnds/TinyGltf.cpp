// The one translation unit that compiles tinygltf and the stb image coders it uses (Debian ships
// them as headers: tinygltf in /usr/include, stb in /usr/include/stb, nlohmann json in /usr/include).
#define TINYGLTF_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <tiny_gltf.h>
