/*
 * Registers two marker components for reflection, each with the one field that layouts can set by
 * name.
 */
#include "ui/widgets/small/Markers.h"

#include "base/reflect/Class.h"

void ImageIndex::RegisterType() {
    Reflect::Class<ImageIndex>().Base<Engine::Component>().Field("LocalizationIndex", &ImageIndex::LocalizationIndex);
}

void TouchIgnore::RegisterType() {
    Reflect::Class<TouchIgnore>().Base<Engine::Component>().Field("isEnable", &TouchIgnore::isEnable);
}
