#include "reader/version.h"
