// A module that fails as it starts: it throws while it registers its types.
#include "base/Exception.h"
#include "platform/code/CodeLoader.h"

KVN_CODE_MODULE() {
    throw Base::InvalidDataException("the barracks table is missing");
}
