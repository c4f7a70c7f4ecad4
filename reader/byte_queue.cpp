#include "reader/byte_queue.h"
