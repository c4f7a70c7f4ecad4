#include "tools/vxgen/vxgen.h"
