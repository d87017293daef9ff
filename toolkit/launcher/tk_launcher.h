// The renderer's launcher: a process a host forks at start-up, before it
// restricts itself, that starts renderers for it and does nothing else.
//
// Why a launcher: a Landlock domain can only narrow, so a renderer the host
// started would hold at most what the host holds, and the host would have
// to hold the desktop (the display, the buses) for it. Forked before the host
// restricts itself, the launcher confines itself to what a renderer needs
// until its display is open, and the host can then hold no desktop and
// start no program. It is not a new program (a fork, not an exec), so it
// has nothing to install and runs none of the module's code.
//
// What a hostile host can ask of it: one byte, "a renderer". It answers with
// a new renderer's socket and process id; it starts only the renderer
// program it was given, with fixed arguments, and at most kMaxRenderers at
// once. It ends when the host's end of its socket closes.
#pragma once

#include <string>
#include <vector>

namespace tk::launcher {

constexpr int kMaxRenderers = 4;

// The renderer program for a module at one of these paths (or
// KELWEBATM_RENDERER); "" when there is none.
std::string rendererFor(const std::vector<std::string>& modulePaths);

// Forks the launcher for this renderer program and names its socket in the
// environment (for the toolkit in the module); false when it could not.
// Call while the process has one thread.
bool start(const std::string& rendererProgram);

}  // namespace tk::launcher
