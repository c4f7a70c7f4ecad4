#include "reader/versioned_puller.h"
