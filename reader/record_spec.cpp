#include "reader/record_spec.h"
