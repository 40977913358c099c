#pragma once
// The private settings live in the framework now (the shell keeps the
// administrator's reset secret there too); kept for the includes of comms.
#include "framework/private_settings.h"
