#include "reader/bit_memcpy.h"
