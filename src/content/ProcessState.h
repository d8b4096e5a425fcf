#pragma once

#include "base/Renewable.h"

namespace KVN::Content {

/// What the content library keeps for the life of the process, as an installed application has one data folder: the
/// bundle cache folders and their index, the source lists, the pulled and merged manifests, the bundle that the update
/// last could not fetch, the table of loaded bundles, the asset table and its root, the owners bound to assets, the
/// streamed groups and the chosen variant. StartAfresh makes it afresh together.
[[nodiscard]] Base::Renewals& ProcessStates();

/// Forgets all of that, so that the next use starts as the first of a new process would, from the data folder of that
/// time; for code (and tests) that starts over while the process goes on. The bundles that the table held are let go
/// of, not unloaded. Main thread, with no download, scan, load or save of the library under way.
void StartAfresh();

} // namespace KVN::Content
