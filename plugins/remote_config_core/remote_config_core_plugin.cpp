#include "remote_config_core_plugin.h"
