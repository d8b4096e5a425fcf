#include "base/ScopeExit.h"
#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Path.h"
#include "base/io/Stream.h"
#include "support/main/Folders.h"
#include "support/main/NoSpace.h"
#include "support/main/Process.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace Base;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

std::string Scratch(std::string_view name) {
    return Path::Combine(Testing::ScratchDir().string(), "files", name);
}

} // namespace

TEST(File, AFailedAtomicWriteLeavesOnlyTheOldFile) {
    const std::string path = Scratch("save");
    Directory::CreateParent(path);
    File::WriteAtomic(path, "old");
    const auto fail = [](Stream& stream) {
        stream.Write(AsBytes("half"));
        throw IOException("interrupted");
    };
    EXPECT_THROW(File::WriteAtomic(path, fail), IOException);
    EXPECT_EQ(File::ReadText(path), "old");
    EXPECT_THAT(Directory::Files(Scratch("")), ElementsAre(path));
}

TEST(File, CopiesMovesListsAndDeletes) {
    Directory::Create(Scratch("sub"));
    File::Append(Scratch("a.log"), "1");
    File::Append(Scratch("a.log"), "2");
    File::Copy(Scratch("a.log"), Scratch("b.txt"));
    File::Copy(Scratch("b.txt"), Scratch("b.txt"));
    File::Move(Scratch("a.log"), Scratch("sub/c.log"));
    EXPECT_EQ(File::ReadText(Scratch("b.txt")), "12");
    EXPECT_THAT(Directory::Files(Scratch(""), "*.log", Directory::Depth::Recursive), ElementsAre(Scratch("sub/c.log")));
    EXPECT_THAT(Directory::Directories(Scratch("")), ElementsAre(Scratch("sub")));
    EXPECT_TRUE(Directory::Delete(Scratch("sub")));
    EXPECT_FALSE(File::Delete(Scratch("sub/c.log")));
}

TEST(File, TellsFailuresApart) {
    Directory::Create(Scratch(""));
    EXPECT_THROW((void)File::ReadBytes(Scratch("none")), FileNotFoundException);
    EXPECT_THROW(File::WriteAtomic(Scratch("none/a"), "x"), DirectoryNotFoundException);
    EXPECT_THROW((void)File::ReadBytes(Scratch("")), IOException);
    EXPECT_THAT([] { File::Append("/dev/full", "x"); },
                testing::Throws<IOException>(testing::Property(&Exception::Code, ResultCode::DiskFull)));
}

// The modes are what is checked: root, which the tests may run as, reads and enters folders whatever they say.
TEST(Directory, MendsTheOwnersRightsBelowAFolderAndClearsTheWayToAPath) {
    namespace fs = std::filesystem;
    const auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::owner_all; };
    Directory::Create(Scratch("root/a/b/entry/inner"));
    Directory::Create(Scratch("outside"));
    for (const char* folder : {"outside", "root", "root/a", "root/a/b", "root/a/b/entry", "root/a/b/entry/inner"}) {
        fs::permissions(Scratch(folder), fs::perms::none);
    }
    Directory::ClearWayDownTo(Scratch("root"), Scratch("root/a/b/entry"));
    for (const char* folder : {"root", "root/a", "root/a/b"}) {
        EXPECT_EQ(mode(Scratch(folder)), fs::perms::owner_all) << folder;
    }
    EXPECT_EQ(mode(Scratch("root/a/b/entry")), fs::perms::none) << "the path itself is not on the way";
    Directory::ClearWayDownTo(Scratch("root"), Scratch("outside/x"));
    EXPECT_EQ(mode(Scratch("outside")), fs::perms::none) << "a path outside the root";

    Directory::MendRights(Scratch("root/a/b/entry"));
    EXPECT_EQ(mode(Scratch("root/a/b/entry")), fs::perms::owner_all);
    EXPECT_EQ(mode(Scratch("root/a/b/entry/inner")), fs::perms::owner_all);
    // A file in place of a folder on the way goes; the file at the path itself stays.
    Directory::Delete(Scratch("root/a/b/entry/inner"));
    File::WriteAtomic(Scratch("root/a/b/entry/inner"), "in the way");
    Directory::ClearWayDownTo(Scratch("root"), Scratch("root/a/b/entry/inner/x/y"));
    EXPECT_FALSE(File::Exists(Scratch("root/a/b/entry/inner")));
    EXPECT_TRUE(Directory::Exists(Scratch("root/a/b/entry")));
    File::WriteAtomic(Scratch("root/a/b/entry/file"), "kept");
    Directory::ClearWayDownTo(Scratch("root"), Scratch("root/a/b/entry/file"));
    EXPECT_TRUE(File::Exists(Scratch("root/a/b/entry/file")));

    fs::permissions(Scratch("outside"), fs::perms::owner_all);
    EXPECT_TRUE(Directory::Delete(Scratch("root")));
}

TEST(Directory, SaysWhichFileStandsInAFoldersPlaceAndLeavesIt) {
    Directory::Create(Scratch(""));
    File::WriteAtomic(Scratch("data"), "the owner's");
    const struct {
        std::string Folder;
        std::string Said;
    } cases[] = {
        {Scratch("data"), "The folder '" + Scratch("data") + "' cannot be made: a file stands in its place."},
        {Scratch("data/files/cache"), "The folder '" + Scratch("data/files/cache") +
                                          "' cannot be made: a file stands in place of the folder '" + Scratch("data") +
                                          "'."},
    };
    for (const auto& [folder, said] : cases) {
        EXPECT_THAT([&] { Directory::Create(folder); },
                    testing::Throws<DirectoryNotFoundException>(testing::Property(&Exception::Message, said)));
    }
    EXPECT_EQ(File::ReadText(Scratch("data")), "the owner's");
}

// A link was made by someone who meant the folder to lie elsewhere, perhaps on another disk: it is followed, and what
// it leads to is mended or emptied, but the link itself stays whatever it leads to.
TEST(Directory, FollowsSymbolicLinksAndNeverRemovesThem) {
    namespace fs = std::filesystem;
    const auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::owner_all; };
    Directory::Create(Scratch("disk/cache/a"));
    File::WriteAtomic(Scratch("disk/cache/a/entry"), "kept");
    File::WriteAtomic(Scratch("disk/file"), "kept");
    fs::create_directory_symlink(Scratch("disk/cache"), Scratch("cache"));
    fs::permissions(Scratch("disk/cache"), fs::perms::none);
    Directory::ClearWayDownTo(Scratch("cache"), Scratch("cache/a/entry"));
    EXPECT_EQ(mode(Scratch("disk/cache")), fs::perms::owner_all);
    EXPECT_EQ(File::ReadText(Scratch("cache/a/entry")), "kept");

    // Links on the way that lead to a file, or nowhere, stay; so does a file behind them.
    fs::create_symlink(Scratch("disk/file"), Scratch("cache/b"));
    fs::create_symlink(Scratch("disk/none"), Scratch("cache/c"));
    for (const char* link : {"cache/b", "cache/c"}) {
        Directory::ClearWayDownTo(Scratch("cache"), Scratch(link) + "/x/y");
        EXPECT_TRUE(fs::is_symlink(Scratch(link))) << link;
    }
    EXPECT_EQ(File::ReadText(Scratch("disk/file")), "kept");

    fs::permissions(Scratch("disk/cache"), fs::perms::owner_read | fs::perms::owner_exec);
    Directory::MendRights(Scratch("cache"));
    EXPECT_EQ(mode(Scratch("disk/cache")), fs::perms::owner_all);

    EXPECT_EQ(Directory::Reclaim(Scratch("cache")), "");
    EXPECT_THROW((void)Directory::Reclaim(Scratch("cache/c")), DirectoryNotFoundException);
    EXPECT_TRUE(fs::is_symlink(Scratch("cache/c")));

    // Deleting the folder through its link empties what it leads to.
    EXPECT_TRUE(Directory::Delete(Scratch("cache")));
    EXPECT_TRUE(fs::is_symlink(Scratch("cache")));
    EXPECT_TRUE(fs::is_empty(Scratch("disk/cache")));
    EXPECT_EQ(File::ReadText(Scratch("disk/file")), "kept");
}

TEST(Directory, ReclaimMovesAFileInAFoldersPlaceAsideUnderAFreeName) {
    Directory::Create(Scratch(""));
    File::WriteAtomic(Scratch("folder"), "the owner's");
    File::WriteAtomic(Scratch("folder.damaged"), "an older one");
    EXPECT_EQ(Directory::Reclaim(Scratch("folder")), "A file stood in place of the folder '" + Scratch("folder") +
                                                         "' and has been set aside as '" + Scratch("folder.damaged.2") +
                                                         "'.");
    EXPECT_TRUE(Directory::Exists(Scratch("folder")));
    EXPECT_EQ(File::ReadText(Scratch("folder.damaged")), "an older one");
    EXPECT_EQ(File::ReadText(Scratch("folder.damaged.2")), "the owner's");
    EXPECT_EQ(Directory::Reclaim(Scratch("folder")), "");
    EXPECT_EQ(Directory::Reclaim(Scratch("new/folder")), "");
    EXPECT_TRUE(Directory::Exists(Scratch("new/folder")));
}

// Whatever already bears an aside name is someone's: a file, a folder, a link to a folder elsewhere (whose content a
// delete would empty) or one that leads nowhere. Each stays as it was, and the next free name is taken.
TEST(File, SetAsideNeverReplacesWhatBearsAnAsideName) {
    namespace fs = std::filesystem;
    const std::string kept = Scratch("kept");
    const struct {
        const char* What;
        std::function<void(const std::string&)> Place;
    } cases[] = {
        {"a file", [](const std::string& at) { File::WriteAtomic(at, "set aside before"); }},
        {"a folder", [](const std::string& at) { Directory::Create(at + "/in"); }},
        {"a link to a folder elsewhere",
         [&](const std::string& at) { fs::create_directory_symlink(Scratch("disk"), at); }},
        {"a link that leads nowhere", [&](const std::string& at) { fs::create_symlink(Scratch("nowhere"), at); }},
    };
    for (const auto& taken : cases) {
        SCOPED_TRACE(taken.What);
        Directory::Delete(Scratch(""));
        Directory::Create(Scratch("disk"));
        File::WriteAtomic(Scratch("disk/note"), "the player's");
        taken.Place(kept + ".damaged");
        taken.Place(kept + ".damaged.2");
        const auto before = fs::symlink_status(kept + ".damaged").type();
        for (const bool folder : {false, true}) {
            if (folder) {
                Directory::Create(kept + "/inner");
            } else {
                File::WriteAtomic(kept, "in the way");
            }
            const std::string aside = File::SetAside(kept);
            EXPECT_EQ(aside, kept + (folder ? ".damaged.4" : ".damaged.3"));
            EXPECT_FALSE(fs::exists(fs::symlink_status(kept)));
            EXPECT_EQ(folder, Directory::Exists(aside + "/inner"));
        }
        EXPECT_EQ(fs::symlink_status(kept + ".damaged").type(), before);
        EXPECT_EQ(File::ReadText(Scratch("disk/note")), "the player's");
        EXPECT_EQ(File::SetAside(kept), "");
    }
}

TEST(KeptFile, SetsAsideWhatStandsInThePlaceOfTheFileOrOfItsFolderAndWrites) {
    namespace fs = std::filesystem;
    const std::string folder = Scratch("kept"), file = Scratch("kept/list.xml");
    const struct {
        const char* What;
        std::function<void()> Place;
    } cases[] = {
        {"a folder", [&] { Directory::Create(file + "/inner"); }},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
        {"a link that leads nowhere", [&] { fs::create_symlink(Scratch("nowhere"), file); }},
        {"a link to a folder elsewhere", [&] { fs::create_symlink(Scratch("elsewhere"), file); }},
        {"a file in place of the folder", [&] { File::WriteAtomic(folder, "in the way"); }},
    };
    Directory::Create(Scratch("elsewhere/data"));
    for (const auto& place : cases) {
        SCOPED_TRACE(place.What);
        Directory::Delete(Scratch(""));
        Directory::Create(Scratch("elsewhere/data"));
        if (std::string(place.What) != "a file in place of the folder") {
            Directory::Create(folder);
        }
        place.Place();
        KeptFile::Write(file, "<root/>");
        EXPECT_EQ(File::ReadText(file), "<root/>");
        EXPECT_TRUE(fs::symlink_status(file).type() == fs::file_type::regular);
        // The folder behind a link is the link's, never the application's: it stays whole.
        EXPECT_TRUE(Directory::Exists(Scratch("elsewhere/data")));
    }
    // A file is replaced, not set aside; what was set aside before stays beside what is set aside next.
    KeptFile::Write(file, "second");
    EXPECT_FALSE(KeptFile::SetAsideUnlessFile(file));
    EXPECT_EQ(File::ReadText(file), "second");
    Directory::Create(Scratch("kept/other/inner"));
    EXPECT_TRUE(KeptFile::SetAsideUnlessFile(Scratch("kept/other")));
    EXPECT_TRUE(KeptFile::SetAside(file));
    EXPECT_FALSE(KeptFile::SetAside(file));
    KeptFile::Write(file, "third");
    EXPECT_TRUE(KeptFile::SetAside(file));
    EXPECT_EQ(File::ReadText(KeptFile::AsidePath(file)), "second");
    EXPECT_EQ(File::ReadText(KeptFile::AsidePath(file) + ".2"), "third");
    EXPECT_TRUE(Directory::Exists(KeptFile::AsidePath(Scratch("kept/other")) + "/inner"));
}

// A secret is its owner's alone at every moment that the disk can show: its temporary file is so before any byte
// of it lands, the folder made for it too, a file of other rights that it replaces, and a write held on a full disk
// when it lands at last.
TEST(KeptFile, AnOwnerOnlyFileIsNeverAnyoneElsesNotEvenHalfWrittenOrHeld) {
    namespace fs = std::filesystem;
    const std::string folder = Scratch("keys"), file = Scratch("keys/key");
    if (Testing::ProcessRole() == "killed at the first byte") {
        // Any growth of a file now kills the process, as the write of the first byte starts.
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        KeptFile::Write(file, "secret", FileRights::OwnerOnly);
        return;
    }
    constexpr fs::perms OwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
    const auto modes = [&] {
        std::map<std::string, fs::perms> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            found[entry.path().filename()] = entry.status().permissions();
        }
        return found;
    };
    ASSERT_EQ(Testing::RunInNewProcess("killed at the first byte"), 128 + SIGXFSZ);
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    const auto halfWritten = modes();
    ASSERT_EQ(halfWritten.size(), 1u) << "the temporary file alone";
    EXPECT_EQ(halfWritten.begin()->second, OwnerOnly) << halfWritten.begin()->first;
    EXPECT_EQ(File::RemoveStaleTemporaries(folder), 1);

    File::WriteAtomic(file, "of other rights");
    fs::permissions(file, fs::perms::all);
    KeptFile::Write(file, "secret", FileRights::OwnerOnly);
    EXPECT_EQ(fs::status(file).permissions(), OwnerOnly);
    {
        const Testing::NoSpace full;
        EXPECT_FALSE(KeptFile::WriteOrHold(file, AsBytes("newer"), nullptr, FileRights::OwnerOnly));
        EXPECT_EQ(AsText(KeptFile::Read(file).value()), "newer");
        EXPECT_EQ(KeptFile::RetryHeld(), 1u);
    }
    fs::permissions(file, fs::perms::all);
    EXPECT_EQ(KeptFile::RetryHeld(), 0u);
    EXPECT_EQ(File::ReadText(file), "newer");
    EXPECT_THAT(modes(), ElementsAre(std::pair<const std::string, fs::perms>("key", OwnerOnly)));
}

// A kept file behind folders whose rights were taken from their owner is reached again: each folder on the way, from
// the application's own folder down, is given back its owner's rights. A folder above the application's own, and a
// file that lies elsewhere, keep the rights they have.
TEST(KeptFile, GivesRightsBackOnTheWayFromItsOwnFolderAndNowhereElse) {
    namespace fs = std::filesystem;
    const std::string above = Scratch("above"), data = above + "/data", file = data + "/a/b/kept";
    const std::string elsewhere = Scratch("elsewhere"), stranger = elsewhere + "/file";
    KeptFile::Write(file, "kept");
    Directory::Create(elsewhere);
    File::WriteAtomic(stranger, "not ours");
    KeptFile::SetOwnFolders({data + "/", Scratch("cache")});
    const ScopeExit unnamed([] { KeptFile::SetOwnFolders({}); });
    constexpr fs::perms ReadAndEnter = fs::perms::owner_read | fs::perms::owner_exec;
    for (const std::string& folder : {data + "/a/b", data + "/a", data}) {
        fs::permissions(folder, fs::perms::none);
    }
    fs::permissions(above, ReadAndEnter);
    fs::permissions(stranger, fs::perms::owner_read);
    fs::permissions(elsewhere, ReadAndEnter);

    EXPECT_EQ(AsText(KeptFile::Read(file).value_or(Bytes())), "kept");
    for (const std::string& folder : {data, data + "/a", data + "/a/b"}) {
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::owner_all, fs::perms::owner_all) << folder;
    }
    KeptFile::MendRights(stranger);
    KeptFile::MendRights(data + "/../../elsewhere/file");
    EXPECT_EQ(fs::status(above).permissions(), ReadAndEnter);
    fs::permissions(above, fs::perms::owner_all);
    EXPECT_EQ(fs::status(stranger).permissions(), fs::perms::owner_read);
    EXPECT_EQ(fs::status(elsewhere).permissions(), ReadAndEnter);
    fs::permissions(elsewhere, fs::perms::owner_all);
}

// A folder of the application's own that a restore left unwritable (mode 555), the data folder too, keeps no file
// that is deleted from it, or a record that was sent would be sent again on every start: the owner's rights come back
// first. A folder that is no one's of ours keeps its mode, and its file stays with an error that says why.
TEST(KeptFile, DeletesAFileFromAnUnwritableFolderOfItsOwnAndNowhereElse) {
    namespace fs = std::filesystem;
    const std::string data = Scratch("unwritable/data"), sent = data + "/records/sent";
    const std::string elsewhere = Scratch("unwritable/elsewhere"), stranger = elsewhere + "/file";
    constexpr fs::perms ReadAndEnter = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    if (Testing::ProcessRole() == "deleter") {
        // As the player's own user, whom the rights bind.
        KeptFile::SetOwnFolders({data});
        EXPECT_TRUE(KeptFile::Delete(sent));
        EXPECT_FALSE(fs::exists(sent));
        EXPECT_THROW(KeptFile::Delete(stranger), IOException);
        EXPECT_TRUE(fs::exists(stranger));
        EXPECT_EQ(fs::status(elsewhere).permissions(), ReadAndEnter);
        return;
    }
    KeptFile::Write(sent, "sent");
    Directory::Create(elsewhere);
    File::WriteAtomic(stranger, "not ours");
    for (const std::string& folder : {data + "/records", data, elsewhere}) {
        fs::permissions(folder, ReadAndEnter);
    }
    EXPECT_EQ(Testing::RunUnprivileged("deleter"), 0);
    for (const std::string& folder : {data + "/records", data, elsewhere}) {
        fs::permissions(folder, fs::perms::owner_all);
    }
}

// The SDK's folders and the data folder are set aside by one rule: a link is followed and kept, one to nowhere refuses,
// and a file in the folder's place goes to a free aside name.
TEST(KeptFile, MakeFolderReclaimsAsTheDataFolderIs) {
    namespace fs = std::filesystem;
    Directory::Create(Scratch("disk/data"));
    File::WriteAtomic(Scratch("folder"), "in the way");
    File::WriteAtomic(Scratch("folder.damaged"), "an older one");
    EXPECT_THAT(KeptFile::MakeFolder(Scratch("folder")), HasSubstr("'" + Scratch("folder.damaged.2") + "'"));
    EXPECT_EQ(File::ReadText(Scratch("folder.damaged")), "an older one");
    fs::create_directory_symlink(Scratch("disk"), Scratch("link"));
    fs::permissions(Scratch("disk/data"), fs::perms::none);
    EXPECT_EQ(KeptFile::MakeFolder(Scratch("link")), "");
    EXPECT_TRUE(fs::is_symlink(Scratch("link")));
    EXPECT_EQ(fs::status(Scratch("disk/data")).permissions() & fs::perms::owner_all, fs::perms::owner_all);
    fs::create_symlink(Scratch("nowhere"), Scratch("gone"));
    EXPECT_THROW((void)KeptFile::MakeFolder(Scratch("gone")), DirectoryNotFoundException);
    EXPECT_TRUE(fs::is_symlink(Scratch("gone")));
}

// A file in place of a folder above the one made, within the application's own folder, is set aside as one in the
// folder's own place is; above the application's own folder nothing is touched.
TEST(KeptFile, MakeFolderSetsAsideAFileInPlaceOfAFolderAboveIt) {
    const std::string data = Scratch("own/data");
    Directory::Create(data);
    File::WriteAtomic(data + "/files", "in the way");
    File::WriteAtomic(Scratch("own/outside"), "not ours");
    KeptFile::SetOwnFolders({data});
    const ScopeExit unnamed([] { KeptFile::SetOwnFolders({}); });

    EXPECT_THAT(KeptFile::MakeFolder(data + "/files/nyx/database"), HasSubstr("'" + data + "/files.damaged'"));
    EXPECT_TRUE(Directory::Exists(data + "/files/nyx/database"));
    EXPECT_EQ(File::ReadText(data + "/files.damaged"), "in the way");
    EXPECT_ANY_THROW((void)KeptFile::MakeFolder(Scratch("own/outside/folder")));
    EXPECT_EQ(File::ReadText(Scratch("own/outside")), "not ours");
}

// Pulls of several versions save their copies at once, each into a folder that may not be made yet: no writer may take
// the folder that another has just made for something standing in its place, nor remove it.
TEST(KeptFile, WritersThatMakeOneFolderAtOnceAllLand) {
    constexpr int writers = 8;
    for (int round = 0; round < 40; ++round) {
        const std::string root = Scratch("round" + std::to_string(round));
        Directory::Create(root);
        std::vector<std::string> failures(writers);
        {
            std::vector<std::jthread> threads;
            for (int writer = 0; writer < writers; ++writer) {
                threads.emplace_back([&, writer] {
                    const std::string file = root + "/cache/source/" + std::to_string(writer);
                    try {
                        Directory::ClearWayDownTo(root, file);
                        KeptFile::Write(file, std::to_string(writer));
                    } catch (const std::exception& error) {
                        failures[writer] = error.what();
                    }
                });
            }
        }
        for (int writer = 0; writer < writers; ++writer) {
            const std::string file = root + "/cache/source/" + std::to_string(writer);
            EXPECT_EQ(failures[writer], "") << "round " << round;
            EXPECT_EQ(File::Exists(file) ? File::ReadText(file) : "missing", std::to_string(writer));
        }
        ASSERT_FALSE(Directory::Exists(root + "/cache.damaged") || Directory::Exists(root + "/cache/source.damaged"))
            << "a folder just made was set aside, round " << round;
    }
}

TEST(Stream, MemoryAndFileBehaveAlike) {
    Directory::Create(Scratch(""));
    MemoryStream memory;
    FileStream file(Scratch("stream"), FileMode::CreateNew);
    for (Stream* stream : std::initializer_list<Stream*>{&memory, &file}) {
        stream->SetPosition(2);
        stream->Write(Bytes{7, 8});
        stream->SetLength(3);
        EXPECT_EQ(stream->Position(), 3);
        stream->SetPosition(1);
        EXPECT_THAT(stream->ReadToEnd(), ElementsAre(0, 7));
        Bytes one(1);
        EXPECT_THROW(stream->ReadExactly(one), EndOfStreamException);
        EXPECT_THROW(stream->SetPosition(-1), IOException);
    }
}

TEST(Path, TakesPathsApartAndKeepsOutsideNamesInside) {
    EXPECT_EQ(Path::DirectoryName("/a"), "/");
    EXPECT_EQ(Path::Extension("a.b/c"), "");
    EXPECT_EQ(Path::ChangeExtension("a/b.c.d", "e"), "a/b.c.e");
    EXPECT_EQ(Path::SafeJoin("root", "a/..b"), "root/a/..b");
    for (const std::string& name : std::vector<std::string>{"", ".", "/etc", "../a", "a/../..", "..\\a", {'a', '\0'}}) {
        EXPECT_THROW((void)Path::SafeJoin("root", name), ArgumentException) << name;
    }
}

// The way that rights are given back along, for caches and kept files alike: from the root down to the path's own
// folder, never above the root nor for a path outside it.
TEST(Path, WalksTheFoldersFromARootDownToAPath) {
    using Way = std::vector<std::string>;
    const std::tuple<const char*, const char*, Way> cases[] = {
        {"/data", "/data/a/b/file", Way{"/data", "/data/a", "/data/a/b"}},
        {"/data/", "/data/file", Way{"/data"}},
        {"/data", "/data/a/../b/./file", Way{"/data", "/data/b"}},
        {"/data", "/data", Way{}},
        {"/data", "/database/file", Way{}},
        {"/data", "/data/../etc/file", Way{}},
    };
    for (const auto& [root, path, way] : cases) {
        EXPECT_EQ(Path::FoldersDownTo(root, path), way) << root << " " << path;
    }
}

TEST(BinaryReader, ReadsWhatWasWrittenAndNoFurther) {
    BinaryWriter writer;
    writer.Write<int16_t>(-2);
    writer.Write7BitInt(300);
    writer.WriteString("é");
    EXPECT_THAT(writer.Data(), ElementsAre(0xFE, 0xFF, 0xAC, 2, 2, 0xC3, 0xA9));
    BinaryReader reader(writer.Data());
    EXPECT_EQ(reader.Read<int16_t>(), -2);
    EXPECT_EQ(reader.Read7BitInt(), 300u);
    EXPECT_THROW(reader.CheckCount(2, 2), EndOfStreamException);
    EXPECT_THROW(reader.CheckCount(-1), InvalidDataException);
    EXPECT_EQ(reader.ReadString(), "é");
    EXPECT_THROW(reader.Read<bool>(), EndOfStreamException);
    const Bytes tooLong{0xFF, 0xFF, 0xFF, 0xFF, 0x10};
    EXPECT_THROW(BinaryReader(tooLong).Read7BitInt(), FormatException);
}
