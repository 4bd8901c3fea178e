// The compiled half of the Python package zetdraw; the package's Python half gives it its interface.

#include "Bindings.h"

PYBIND11_MODULE(_zetdraw, m)
{
    m.doc() = "ZetDraw's scene library for Python (use the package zetdraw, not this module)";
    zet::python::bindSceneTypes(m);
    zet::python::bindOpen(m);
    zet::python::bindOutput(m);
}
