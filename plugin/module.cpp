// libkelwebatm.so: the entry points come from kelwebatm_plugin, linked whole.
#include "main_fun.h"
#include "np_entry.h"
