/*
 * Pairs a fitting replacement with one that takes a double, so the patch fails halfway.
 */
#include "platform/code/PatchRuntime.h"

KVN_CODE_PATCH(patch) {
    patch.Replace("Shop.Price", +[](int) { return 0; });
    patch.Replace("Shop.Price", +[](double) { return 0; });
}
