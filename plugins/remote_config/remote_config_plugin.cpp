#include "remote_config_plugin.h"
