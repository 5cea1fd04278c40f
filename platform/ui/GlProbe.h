#pragma once
// The name of the OpenGL renderer an accelerated SDL renderer would draw with, read by a short
// copy of this program that makes a hidden window and its GL renderer, prints the name and
// leaves: a GL driver once loaded stays in the process (Mesa's libraries and its rasteriser's
// threads, some 60 MB resident), and a host that finds the driver only rasterises on the
// processor draws with SDL's software renderer instead, without it.
#include <string>

struct SDL_Renderer;

namespace platform::ui {

struct GlProbeOptions {
    // The longest probeGlRenderer() holds its caller, whatever the copy does.
    int limitMs = 5000;
    // For tests: a copy that hangs for `copyHangMs` (ignoring SIGTERM), silent or after its
    // answer, and the signal that ends a copy that is late (SIGKILL when 0). A driver stuck in
    // the kernel keeps its copy alive past SIGKILL; a copy that ignores the signal it is sent
    // stands in for it.
    enum class Copy { Answers, HangsSilent, HangsAfterAnswering };
    Copy copy = Copy::Answers;
    int copyHangMs = 0;
    int endSignal = 0;
};

// "" when there is no GL renderer or the copy could not tell (the caller then tries in the
// process itself). Blocks until the copy has answered and left (a tenth of a second or so), and
// never much longer than `limitMs`: a copy that is late counts as not telling and is ended; one
// that outlives that is reaped by a thread of its own whenever it leaves.
std::string probeGlRenderer(const GlProbeOptions& options = {});
// The GL renderer string of an OpenGL renderer just made (its context is current); "" for
// another kind of renderer.
std::string glRendererOf(SDL_Renderer* renderer);

}  // namespace platform::ui
