#include "reader/exact_io.h"
