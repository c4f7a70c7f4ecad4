#include "reader/error.h"
