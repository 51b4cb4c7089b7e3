#include "media_stack_plugin.h"
