/*
 * Replaces the price function with a matching signature, so Price(2) gives 14.
 */
#include "platform/code/PatchRuntime.h"

KVN_CODE_PATCH(patch) {
    patch.Replace("Shop.Price", +[](int count) { return count * 7; });
}
