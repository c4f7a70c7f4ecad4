#include "reader/string_view_helpers.h"
