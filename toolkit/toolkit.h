// The window toolkit of the dialogs: windows, controls, timers, the modal loop.
#pragma once

#include "tk_backend.h"
#include "clock.h"
#include "tk_control.h"
#include "tk_geometry.h"
#include "tk_modal.h"
#include "tk_resources.h"
#include "tk_timer.h"
#include "tk_window.h"
