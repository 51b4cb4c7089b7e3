#include "meeting_rooms_plugin.h"
