/*
 * Keeps a list as JSON text in one file, read and written whole at each call.
 */
#include "host/simulated/studio/StoreFiles.h"

#include "base/codec/Json.h"
#include "base/io/File.h"

namespace Simulated {

Base::ValueList ReadStoreList(const std::filesystem::path& file) {
    std::error_code missing;
    // The error_code overload reports a path that can't be examined as false instead of throwing,
    // so a first run without a file is no error.
    if (!std::filesystem::is_regular_file(file, missing)) {
        return {};
    }
    const std::optional<Base::Value> stored = Base::Json::TryParse(Base::File::ReadText(file.string()));
    return stored && stored->IsList() ? stored->AsList() : Base::ValueList();
}

void WriteStoreList(const std::filesystem::path& file, const Base::ValueList& list) {
    std::filesystem::create_directories(file.parent_path());
    Base::File::WriteAtomic(file.string(), Base::Json::Write(Base::Value(list)));
}

} // namespace Simulated
