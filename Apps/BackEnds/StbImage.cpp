// The one translation unit that compiles the stb image decoder (Debian's libstb-dev, /usr/include/stb), for the
// back ends' textures and for tinygltf.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
