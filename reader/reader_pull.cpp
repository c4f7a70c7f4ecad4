#include "reader/reader_pull.h"
