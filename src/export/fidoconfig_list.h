// The fidoconfig file (--fidoconfig), the husky tossers' area lines, as a
// row of the area-list formats; its lines are export/fidoconfig.h's.
#pragma once

#include "export/area_list.h"

extern const AreaListFormat kFidoconfigFormat;
