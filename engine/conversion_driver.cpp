#include "engine/conversion_driver.h"
