#include "reader/processing_spec.h"
