#include "reader/driver_progress.h"
