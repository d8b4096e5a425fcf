#include "host/simulated/java/Library.h"

#include "host/simulated/java/StandIn.h"

#include <algorithm>
#include <filesystem>

namespace Simulated {
namespace {

using Base::Value;
using Base::ValueList;
using Base::ValueMap;

constexpr std::string_view ListClass = "java.util.ArrayList";
constexpr std::string_view FileClass = "java.io.File";

// State has to be the very type that the class's methods take as their first parameter, or they
// would not find what is stored here.
template <class State>
Java::Object MakeWith(std::string_view className, State state) {
    const std::shared_ptr<Instance> instance = Define(className).Make();
    instance->With<State>([&](State& slot) { slot = std::move(state); });
    return instance;
}

// Null gives an empty State. The result is a copy, so changing it does not change the Java object.
template <class State>
State StateOf(const Java::Object& object) {
    if (!object) {
        return {};
    }
    const auto instance = std::dynamic_pointer_cast<Instance>(object.GetPeer());
    if (!instance) {
        throw Java::JavaException("java.lang.ClassCastException", object.ClassName());
    }
    return instance->With<State>([](const State& state) { return state; });
}

void DefineString() {
    Define("java.lang.String")
        .Constructor()
        .Constructor([](std::string& text, const Value& source) {
            // Java can build a string from bytes or from another text, and this one constructor
            // takes both.
            text = source.IsBytes() ? std::string(Base::AsText(source.AsBytes())) : source.AsText();
        })
        .Method("toString", [](std::string& text) { return text; })
        .Method("getBytes", [](std::string& text) { return Base::ToBytes(text); });
}

void DefineList() {
    Define(ListClass)
        .Constructor()
        .Method("add",
                [](ValueList& items, const Value& item) {
                    items.push_back(item);
                    return true;
                })
        .Method("get",
                [](ValueList& items, int index) {
                    // With two items, 0 and 1 are valid, while -1 and 2 throw with the index as
                    // message. std::ssize is signed, so a negative index is not compared as a huge
                    // unsigned number.
                    if (index < 0 || index >= std::ssize(items)) {
                        throw Java::JavaException("java.lang.IndexOutOfBoundsException", std::to_string(index));
                    }
                    return items[index];
                })
        .Method("contains", [](ValueList& items, const Value& item) { return std::ranges::count(items, item) > 0; })
        .Method("size", [](ValueList& items) { return items.size(); })
        .Method("toArray", [](ValueList& items) { return items; });
}

void DefineMap() {
    Define("java.util.HashMap")
        .Constructor()
        .Method("put",
                [](ValueMap& map, std::string key, const Value& value) { return std::exchange(map[key], value); })
        .Method("get",
                [](ValueMap& map, const std::string& key) {
                    // Find does not add an entry, so asking for a missing key leaves the size as
                    // it was. A key stored with null reads the same here; containsKey tells the
                    // two apart.
                    const Value* value = map.Find(key);
                    return value != nullptr ? *value : Value();
                })
        .Method("containsKey", [](ValueMap& map, const std::string& key) { return map.Find(key) != nullptr; })
        .Method("size", [](ValueMap& map) { return map.size(); });
}

void DefineFile() {
    using Path = std::filesystem::path;
    // The path need not exist when the File is made. A relative one is resolved against the
    // working directory of the host process, and exists asks the host's file system at each call.
    Define(FileClass)
        .Constructor([](Path& path, const std::string& name) { path = name; })
        .Method("getPath", [](Path& path) { return path.string(); })
        .Method("getAbsolutePath", [](Path& path) { return std::filesystem::absolute(path).string(); })
        .Method("exists", [](Path& path) { return std::filesystem::exists(path); });
}

} // namespace

void InstallJavaLibrary() {
    DefineString();
    DefineList();
    DefineMap();
    DefineFile();
}

Java::Object MakeList(ValueList items) {
    return MakeWith(ListClass, std::move(items));
}

Java::Object MakeFile(std::string path) {
    // The text is turned into a filesystem path first, because that is the state type which the
    // File methods use.
    return MakeWith(FileClass, std::filesystem::path(std::move(path)));
}

ValueList ListItems(const Java::Object& list) {
    return StateOf<ValueList>(list);
}

ValueMap MapEntries(const Java::Object& map) {
    return StateOf<ValueMap>(map);
}

} // namespace Simulated
