#pragma once

// The pieces of the engine's microphone pipeline.
#include "core/callkit/engine/microphone/callback_microphone_publication_port.h"
#include "core/callkit/engine/microphone/ended_call_microphone_gate.h"
#include "core/callkit/engine/microphone/fast_connect_microphone.h"
#include "core/callkit/engine/microphone/microphone_health_monitor.h"
#include "core/callkit/engine/microphone/microphone_intent.h"
#include "core/callkit/engine/microphone/microphone_intent_coordinator.h"
#include "core/callkit/engine/microphone/microphone_publication_operation.h"
#include "core/callkit/engine/microphone/platform_microphone_request_coordinator.h"
