#pragma once
// The name of the OpenGL renderer an accelerated SDL renderer would draw with, read by a short
// copy of this program that makes a hidden window and its GL renderer, prints the name and
// leaves: a GL driver once loaded stays in the process (Mesa's libraries and its rasteriser's
// threads, some 60 MB resident), and a host that finds the driver only rasterises on the
// processor draws with SDL's software renderer instead, without it.
#include <string>

struct SDL_Renderer;

namespace platform::ui {

// "" when there is no GL renderer or the copy could not tell (the caller then tries in the
// process itself). Blocks until the copy has left (a tenth of a second or so), at
// most a few seconds: a copy that has not answered by then is ended and counts as not telling.
std::string probeGlRenderer();
// The GL renderer string of an OpenGL renderer just made (its context is current); "" for
// another kind of renderer.
std::string glRendererOf(SDL_Renderer* renderer);

}  // namespace platform::ui
