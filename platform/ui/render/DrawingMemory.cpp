#include "platform/ui/render/DrawingMemory.h"

#include <malloc.h>

#include "platform/foundation/Clock.h"
#include "platform/graphics/LayerPool.h"
#include "platform/graphics/RoundedImageCache.h"
#include "platform/graphics/SdlTextureCache.h"
#include "platform/graphics/TextRasterizer.h"
#include "platform/ui/render/SubtreePictureCache.h"

namespace platform::graphics {

void DrawingMemory::startFrame(double scale) {
    const ResizeSettling::Step step = m_settling.frame(scale, Clock::current().now());
    if (step.changed) {
        m_caches.pictures.clear();
        m_caches.layers.clear();
        m_caches.rounded.clear();
        m_caches.textures.dropScaled();
    }
    if (step.letGo) {
        // Texts are rasterised for the pixels they are shown at: those of the old scales are of
        // no more use, and their textures go with them.
        TextRasterizer::shared().clearCache();
        m_caches.textures.purgeUnused();
    }
    if (step.giveBack) malloc_trim(0);
}

}  // namespace platform::graphics
