#include "reader/number.h"
