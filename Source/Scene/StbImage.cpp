// The one translation unit of the scene library that compiles the stb image decoder (Debian's libstb-dev), for
// its textures; its functions stay inside the library.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
