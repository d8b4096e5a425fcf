#pragma once

#include "platform/java/Object.h"

namespace Simulated {

/// String, ArrayList, HashMap and File.
void InstallJavaLibrary();

/// For stand-ins that answer with a collection or a file.
[[nodiscard]] Java::Object MakeList(Base::ValueList items);
[[nodiscard]] Java::Object MakeFile(std::string path);

/// For stand-ins that are handed a collection. Null reads as empty; a map's keys are texts.
[[nodiscard]] Base::ValueList ListItems(const Java::Object& list);
[[nodiscard]] Base::ValueMap MapEntries(const Java::Object& map);

} // namespace Simulated
