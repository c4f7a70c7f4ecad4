/*
 * Defines the registry check as a start-up call that does nothing.
 */
#include "vx_converter_window/VXFileRegistry.h"

void VXFileRegistry::checkRegistry() {}
