// The one translation unit that compiles tinygltf and the stb image writer it uses (Debian ships them as
// headers: tinygltf in /usr/include, stb in /usr/include/stb, nlohmann json in /usr/include). The stb image
// decoder, which the back ends use themselves, is compiled in StbImage.cpp.
#define TINYGLTF_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <tiny_gltf.h>
