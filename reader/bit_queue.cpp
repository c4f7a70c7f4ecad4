#include "reader/bit_queue.h"
