#pragma once

// The whole public interface of ZetAssert, ZetMath and ZetDraw.

#include "Core/Assert/Assert.h"
#include "Core/Math/2D/Bounding2D.h"
#include "Core/Math/2D/Matrix2D.h"
#include "Core/Math/2D/MatrixFactory/Matrix2DFactory.h"
#include "Core/Math/2D/Point2D.h"
#include "Core/Math/2D/PointFactory2D.h"
#include "Core/Math/2D/Vector2D.h"
#include "Core/Math/3D/Bounding3D.h"
#include "Core/Math/3D/Extent3D.h"
#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/3D/Matrix4x4.h"
#include "Core/Math/3D/MatrixFactory3D.h"
#include "Core/Math/3D/Point3D.h"
#include "Core/Math/3D/Vector3D.h"
#include "Core/Math/CurveDiscretization.h"
#include "Core/Math/Epsilon.h"
#include "Core/Math/MatrixMultiplyOrder.h"
#include "Core/Math/Unit.h"
#include "Generate/Draw/TexCoord.h"
#include "Generate/Draw/VertexData.h"
