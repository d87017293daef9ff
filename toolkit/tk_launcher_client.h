// Asking the renderer's launcher for a renderer. A host that started the
// launcher (toolkit/launcher) names its socket in KELWEBATM_LAUNCHER_FD; the
// renderer backend then gets each renderer from it, since the host itself
// may start no program.
#pragma once

#include <sys/types.h>

namespace tk::launcher {

constexpr const char* kFdVariable = "KELWEBATM_LAUNCHER_FD";
constexpr char kAskRenderer = 'R';

// Whether this process has a launcher to ask.
bool present();

// A new renderer: true with its socket (close-on-exec) and its process id.
bool askRenderer(int* socket, pid_t* pid);

}  // namespace tk::launcher
