#include "reader/output_spec.h"
